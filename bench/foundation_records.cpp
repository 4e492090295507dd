// Writing and reading a typical record (a few integers and strings) through ZDRNSMutableDataWriter and
// ZDRInMemoryBuffer.
#include <benchmark/benchmark.h>
#include <string>
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRInMemoryBuffer.h"

namespace {

struct Record {
    uint32_t id = 1234567;
    uint32_t department = 42;
    int64_t stamp = 1700000000123;
    double price = 19.95;
    bool available = true;
    std::string number = "ART-0042-XL";
    std::string title = "Cordless drill 18 V with two batteries";
    std::string description =
        "Compact cordless drill with brushless motor, 2-speed gearbox, LED light and quick-release chuck.";
};

void write(const Record& r, ZDRWriter& w) {
    w.writeUInt(r.id);
    w.writeUInt(r.department);
    w.writeLongLong(r.stamp);
    w.writeDouble(r.price);
    w.writeBOOL(r.available);
    w.write1BString(r.number);
    w.write1BString(r.title);
    w.write2BString(r.description);
}

void read(ZDRReader& reader, Record& r) {
    r.id = reader.readUInt();
    r.department = reader.readUInt();
    r.stamp = reader.readLongLong();
    r.price = reader.readDouble();
    r.available = reader.readBOOL();
    r.number = *reader.copy1BString();
    r.title = *reader.copy1BString();
    r.description = *reader.copy2BString();
}

size_t recordSize() {
    ZDRNSMutableDataWriter w;
    write(Record(), w);
    return w.data().size();
}

// A new writer (and buffer) per record, as a record class writes itself for the store.
void BM_WriteRecordFreshWriter(benchmark::State& state) {
    Record r;
    for (auto _ : state) {
        ZDRNSMutableDataWriter w;
        write(r, w);
        benchmark::DoNotOptimize(w.data().data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * recordSize()));
}
BENCHMARK(BM_WriteRecordFreshWriter);

// Many records into one growing buffer (a bulk request, a sync stream).
void BM_WriteRecordAppending(benchmark::State& state) {
    Record r;
    std::vector<uint8_t> buffer;
    buffer.reserve(1 << 20);
    ZDRNSMutableDataWriter w(buffer);
    for (auto _ : state) {
        if (buffer.size() > (1 << 20) - 512) buffer.clear();
        write(r, w);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * recordSize()));
}
BENCHMARK(BM_WriteRecordAppending);

// A fixed reader over a stored record.
void BM_ReadRecord(benchmark::State& state) {
    ZDRNSMutableDataWriter w;
    write(Record(), w);
    const std::vector<uint8_t> bytes = w.data();
    Record r;
    for (auto _ : state) {
        ZDRInMemoryBuffer reader(bytes);
        read(reader, r);
        benchmark::DoNotOptimize(r.id);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadRecord);

// Reading records from one large fixed buffer (an index file, a bulk answer).
void BM_ReadRecordStream(benchmark::State& state) {
    ZDRNSMutableDataWriter w;
    const int count = 10000;
    for (int i = 0; i < count; ++i) write(Record(), w);
    const std::vector<uint8_t> bytes = w.data();
    Record r;
    for (auto _ : state) {
        ZDRInMemoryBuffer reader(bytes);
        for (int i = 0; i < count; ++i) read(reader, r);
        benchmark::DoNotOptimize(r.id);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadRecordStream);

}  // namespace

BENCHMARK_MAIN();

// Throughput of the ZDRInMemoryBuffer ring between one writing and one reading thread, in MB/s:
// raw streaming (the sync answer's connection thread writing what arrives, the reader passing bytes on) and
// records parsed while they arrive.
#include <benchmark/benchmark.h>
#include <thread>
#include <vector>
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRInMemoryBuffer.h"

namespace {

// A writer that only counts, as the sink of copyBytesToWriter.
class CountingWriter final : public ZDRGenericStreamWriter {
public:
    uint64_t bytes = 0;
    void writeDataSize(const void*, uint32_t size) override { bytes += size; }
};

// args: ring capacity, size of each streaming write
void BM_RingStreaming(benchmark::State& state) {
    const uint32_t capacity = uint32_t(state.range(0));
    const uint32_t chunk = uint32_t(state.range(1));
    const uint64_t total = 256ull << 20;
    std::vector<uint8_t> data(chunk, 0xA5);
    for (auto _ : state) {
        ZDRInMemoryBuffer ring(capacity, true);
        std::thread writer([&] {
            for (uint64_t done = 0; done < total; done += chunk) ring.writeBytes(data.data(), chunk);
        });
        CountingWriter sink;
        for (uint64_t left = total; left > 0;) {
            uint32_t n = uint32_t(std::min<uint64_t>(left, 1u << 20));
            ring.copyBytesToWriter(sink, n);
            left -= n;
        }
        writer.join();
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}
BENCHMARK(BM_RingStreaming)
    ->Args({64 << 10, 16 << 10})
    ->Args({1 << 20, 64 << 10})
    ->Args({4 << 20, 256 << 10})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The reader reads into its own memory with readBytes (requests of `read` bytes).
void BM_RingReadBytes(benchmark::State& state) {
    const uint32_t capacity = uint32_t(state.range(0));
    const uint32_t chunk = 64 << 10;
    const uint32_t readSize = uint32_t(state.range(1));
    const uint64_t total = 128ull << 20;
    std::vector<uint8_t> data(chunk, 0x5A), into(readSize);
    for (auto _ : state) {
        ZDRInMemoryBuffer ring(capacity, true);
        std::thread writer([&] {
            for (uint64_t done = 0; done < total; done += chunk) ring.writeBytes(data.data(), chunk);
        });
        for (uint64_t left = total; left > 0;) {
            uint32_t n = uint32_t(std::min<uint64_t>(left, readSize));
            ring.readBytes(into.data(), n);
            left -= n;
        }
        writer.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}
BENCHMARK(BM_RingReadBytes)->Args({1 << 20, 4096})->Args({1 << 20, 64})->UseRealTime()->Unit(benchmark::kMillisecond);

// Records written field by field by one thread and parsed by the other.
void BM_RingRecords(benchmark::State& state) {
    const int records = 500000;
    const std::string title = "Cordless drill 18 V with two batteries";
    uint64_t bytesPerRecord = 4 + 8 + 1 + title.size() + 4 + 1;
    for (auto _ : state) {
        ZDRInMemoryBuffer ring(1 << 20, true);
        std::thread writer([&] {
            for (int i = 0; i < records; ++i) {
                ring.writeUInt(uint32_t(i));
                ring.writeDouble(i * 0.5);
                ring.write1BString(title);
                ring.writeInt(-i);
                ring.writeBOOL(true);
            }
        });
        uint64_t sum = 0;
        for (int i = 0; i < records; ++i) {
            sum += ring.readUInt();
            sum += uint64_t(ring.readDouble());
            sum += ring.copy1BString()->size();
            sum += uint32_t(ring.readInt());
            sum += ring.readBOOL();
        }
        writer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(int64_t(state.iterations() * records * bytesPerRecord));
}
BENCHMARK(BM_RingRecords)->UseRealTime()->Unit(benchmark::kMillisecond);

// As the sync answer arrives: the connection thread streams serialised records in chunks of 16 KiB, the
// reader thread parses them field by field.
void BM_RingRecordsFromStream(benchmark::State& state) {
    const int records = 500000;
    const std::string title = "Cordless drill 18 V with two batteries";
    ZDRNSMutableDataWriter serialised;
    for (int i = 0; i < records; ++i) {
        serialised.writeUInt(uint32_t(i));
        serialised.writeDouble(i * 0.5);
        serialised.write1BString(title);
        serialised.writeInt(-i);
        serialised.writeBOOL(true);
    }
    const std::vector<uint8_t>& bytes = serialised.data();
    for (auto _ : state) {
        ZDRInMemoryBuffer ring(1 << 20, true);
        std::thread writer([&] {
            for (size_t done = 0; done < bytes.size(); done += 16384)
                ring.writeBytes(bytes.data() + done, uint32_t(std::min<size_t>(16384, bytes.size() - done)));
        });
        uint64_t sum = 0;
        for (int i = 0; i < records; ++i) {
            sum += ring.readUInt();
            sum += uint64_t(ring.readDouble());
            sum += ring.copy1BString()->size();
            sum += uint32_t(ring.readInt());
            sum += ring.readBOOL();
        }
        writer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RingRecordsFromStream)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

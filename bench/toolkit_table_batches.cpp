// Feeding a list screen: 10,000 rows pushed in batches of 100 through a fetched-results controller into a
// table-model screen that is on screen, so every batch becomes one table update (rows followed through the
// batch, the update checked against the data source, visible cells laid out). Reported as time per batch.
// The anchor is the same feed through a controller without a screen, so the ratio printed at the end is what
// the table adds to the controller's own bookkeeping.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "foundation/ZDRIdent.h"
#include "platform/RunLoop.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/TableModelTableViewController.h"

namespace {

// Must be a multiple of kBatch, because batches() makes kRows / kBatch slots: with 10,050 rows
// there would be 100 slots, and row 10,000 would go to slot 100, past the end.
constexpr int kRows = 10000;
constexpr int kBatch = 100;

// The smallest element the controller accepts: a unique key and a fixed section name. All rows
// share the section "Rows", which is why the screen benchmark can check its total in section 0.
// The setters ignore what they are given.
class Row : public AsynchronousDatasourceElement {
public:
    explicit Row(uint32_t id) : key_(ZDRIdent32::make(id)) {}
    const ZDRIdentPtr& ident() const override { return key_; }
    std::optional<std::string> sectionName() const override { return std::string("Rows"); }
    void setSectionName(std::optional<std::string>) override {}
    std::shared_ptr<AsynchronousDatasourceElementDelegate> sectionDelegate() const override { return nullptr; }
    void setSectionDelegate(const std::weak_ptr<AsynchronousDatasourceElementDelegate>&) override {}
    std::string viewClassName() const override { return "Bench"; }

private:
    ZDRIdentPtr key_;
};

class BenchCell : public AsyncTableViewCell {
public:
    BenchCell() {
        label_ = std::make_shared<platform::UILabel>(platform::CGRectMake(10, 0, 300, 44));
        contentView()->addSubview(label_);
    }
    void drawBackground(platform::CGContext&, const platform::CGRect&, uint32_t, bool) override {}
    void updateContentView(platform::UIView&) override {
        auto e = object();
        // Without an object the label is cleared, so the cell does not need one to be laid out.
        label_->setText(e ? e->ident()->identifier() : "");
    }

private:
    std::shared_ptr<platform::UILabel> label_;
};

class Source : public ZDRTableViewDataSource {
public:
    using ZDRTableViewDataSource::ZDRTableViewDataSource;
    // Makes a new cell on every call instead of reusing one, so building the cell is part of the
    // measured cost of each row the table asks for.
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView&, const NSIndexPath& path) override {
        auto cell = std::make_shared<BenchCell>();
        cell->setAggregateObject(fetchedResultsController()->objectAtIndexPath(path), uint32_t(path.row));
        return cell;
    }
};

class Delegate : public ZDRTableViewDelegate {
public:
    using ZDRTableViewDelegate::ZDRTableViewDelegate;
    // One fixed height for every row, so the table needs no cell content to work out its layout.
    std::optional<double> heightForRowAtIndexPath(platform::UITableView&, const NSIndexPath&) override { return 44.0; }
};

// Both the data source and the delegate are built on the screen's own controller, the one the
// benchmark feeds, so a batch added there is what the table shows.
class Screen : public TableModelTableViewController {
public:
    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override {
        return std::make_shared<Source>(fetchedResultsController());
    }
    std::shared_ptr<ZDRTableViewDelegate> tableViewDelegate() override {
        return std::make_shared<Delegate>(fetchedResultsController());
    }
};

std::vector<std::vector<DatasourceElementPtr>> batches() {
    std::vector<std::vector<DatasourceElementPtr>> out(kRows / kBatch);
    // Row i goes to slot i / 100, so rows 0 to 99 fill the first batch and row 250 lands in the
    // third. Ids start at 1.
    for (int i = 0; i < kRows; ++i) out[size_t(i / kBatch)].push_back(std::make_shared<Row>(uint32_t(i + 1)));
    return out;
}

// Every iteration starts with fresh rows and a fresh screen, since a controller already holding
// the rows would do different work. Building and taking down happen with the timer paused.
void BM_BatchesIntoTableScreen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto all = batches();
        auto window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        auto screen = std::make_shared<Screen>();
        window->setRootViewController(screen);
        // Work that showing the screen has left on the main loop runs here, so that it does not
        // count towards the first batch.
        platform::RunLoop::main()->runPending();
        auto controller = screen->fetchedResultsController();
        state.ResumeTiming();
        for (const auto& batch : all) {
            controller->addObjectList(batch);
            // Laying out after each batch makes every batch pay for its own table update; a single
            // layout at the end would hide that cost.
            screen->tableView()->layoutIfNeeded();
        }
        state.PauseTiming();
        // Guards against a fast result from a table that dropped rows. A run marked with an error
        // is also skipped by RatioReporter, so no ratio is printed from it.
        if (screen->tableView()->numberOfRowsInSection(0) != kRows) state.SkipWithError("rows lost");
        // Takes the screen off the window and runs what that leaves on the main loop, so it does
        // not spill into the next iteration.
        window->setRootViewController(nullptr);
        platform::RunLoop::main()->runPending();
        state.ResumeTiming();
    }
    // An item is a batch here, not a row: 100 per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * (kRows / kBatch));
}
// The unit must stay milliseconds here and on the anchor, because RatioReporter converts with a
// fixed factor.
BENCHMARK(BM_BatchesIntoTableScreen)->Unit(benchmark::kMillisecond);

// Anchor: the same batches through a controller alone.
void BM_BatchesIntoControllerAlone(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto all = batches();
        auto controller = ZDRAsyncFetchedResultsController::make({}, false);
        state.ResumeTiming();
        for (const auto& batch : all) controller->addObjectList(batch);
        benchmark::DoNotOptimize(controller->numberOfSections());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kRows / kBatch));
}
BENCHMARK(BM_BatchesIntoControllerAlone)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the time per batch of each and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only plain measured runs, not aggregates or failed ones. A 250 ms iteration gives 250
    // * 1000 / 100 = 2,500 us per batch. With repetitions, the last one reported for a name
    // replaces the earlier ones.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                perBatchMicros[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * 1000.0 / (kRows / kBatch);  // the unit is milliseconds
    }
    std::map<std::string, double> perBatchMicros;
};

}  // namespace

// Written out instead of BENCHMARK_MAIN because the reporter's figures are needed after the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto screen = reporter.perBatchMicros.find("BM_BatchesIntoTableScreen");
    auto anchor = reporter.perBatchMicros.find("BM_BatchesIntoControllerAlone");
    // A name filter or a failed run can leave one side out; the ratio line is then dropped, as it
    // is when the anchor's time is zero.
    if (screen != reporter.perBatchMicros.end() && anchor != reporter.perBatchMicros.end() && anchor->second > 0)
        std::printf("per batch of %d rows: table screen %.1f us, controller alone %.1f us, ratio %.1f\n", kBatch,
                    screen->second, anchor->second, screen->second / anchor->second);
    benchmark::Shutdown();
    return 0;
}

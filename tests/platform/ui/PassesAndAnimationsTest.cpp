/*
 * Checks when views lay out and draw, and when animations take effect and report their end. Time
 * moves only as the tests move it: turn() runs the work queued for one turn, and advance() moves
 * the clock by a number of seconds. Requests made between turns are merged into one pass, while
 * animated properties take their end values at once and only the completions wait.
 * UIView::animationLog() is static state that these tests read by position, so they count on
 * starting with an empty log.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

class PassesAndAnimationsTest : public uitest::UiTest {};

// Journals its name on layout, so views sharing one journal reveal the order in which they were
// laid out. Draw counts come from UIView's drawCount(), not from this class.
class Counting : public UIView {
public:
    using UIView::UIView;
    int layouts = 0;
    // Not owned, and null where a test does not care about order; the vector must outlive the
    // view's last layout.
    std::vector<std::string>* journal = nullptr;
    std::string name;
    void layoutSubviews() override {
        ++layouts;
        if (journal) journal->push_back(name);
    }
    void drawRect(const CGRect&) override {
        if (auto c = UIGraphicsGetCurrentContext()) c->fillRect(bounds());
    }
};

TEST_F(PassesAndAnimationsTest, LayoutAndDrawingRunOncePerTurnTopDown) {
    std::vector<std::string> journal;
    auto parent = std::make_shared<Counting>(CGRectMake(0, 0, 100, 100));
    auto child = std::make_shared<Counting>(CGRectMake(0, 0, 10, 10));
    parent->journal = child->journal = &journal;
    parent->name = "parent";
    child->name = "child";
    parent->addSubview(child);
    // Uses up the passes caused by building the tree, so that what follows measures only the
    // requests made in the loop.
    turn();
    journal.clear();
    size_t drawnBefore = parent->drawCount();

    for (int i = 0; i < 5; ++i) {
        // The child asks before its parent, yet the journal shows the parent first: order follows
        // the tree, not the requests.
        child->setNeedsLayout();
        parent->setNeedsLayout();
        parent->setNeedsDisplay();
        child->setNeedsDisplay();
    }
    EXPECT_TRUE(journal.empty());  // nothing before the turn
    turn();
    EXPECT_EQ(journal, (std::vector<std::string>{"parent", "child"}));
    EXPECT_EQ(parent->drawCount(), drawnBefore + 1);
    // An absolute count, so it covers the child's whole life, including the first turn.
    EXPECT_EQ(child->drawCount(), 1u);
    turn();
    EXPECT_EQ(journal.size(), 2u);  // nothing left to do

    // layoutIfNeeded lays out at once and the queued pass then finds nothing.
    parent->setNeedsLayout();
    parent->layoutIfNeeded();
    // Two entries from before plus the parent; the child had no request pending and is not laid
    // out again.
    EXPECT_EQ(journal.size(), 3u);
    turn();
    EXPECT_EQ(journal.size(), 3u);

    // A bounds size change asks for a layout; an equal size does not.
    parent->setFrame(CGRectMake(0, 0, 100, 100));
    turn();
    EXPECT_EQ(journal.size(), 3u);
    parent->setFrame(CGRectMake(0, 0, 120, 100));
    turn();
    // Only the parent adds an entry. The child's own size did not change, so it is left alone.
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(PassesAndAnimationsTest, RedrawContentModeRedrawsOnResize) {
    auto v = std::make_shared<Counting>(CGRectMake(0, 0, 10, 10));
    turn();
    size_t drawn = v->drawCount();
    v->setFrame(CGRectMake(0, 0, 20, 20));
    turn();
    // With the default content mode a resize causes no new drawing; only Redraw, set next, links
    // the two.
    EXPECT_EQ(v->drawCount(), drawn);
    v->setContentMode(UIViewContentMode::Redraw);
    v->setFrame(CGRectMake(0, 0, 30, 30));
    turn();
    EXPECT_EQ(v->drawCount(), drawn + 1);
}

// Writes one line per stopped animation, such as "stop slide finished ctx". The context is cast
// back to std::string and read, so an animation using this delegate must be begun with the address
// of a std::string that still exists when it ends. The journal pointer is not owned and has to
// live as long.
struct StopRecorder : UIViewAnimationDelegate {
    std::vector<std::string>* journal;
    explicit StopRecorder(std::vector<std::string>* j) : journal(j) {}
    void animationDidStop(const std::string& id, bool finished, void* context) override {
        journal->push_back("stop " + id + (finished ? " finished " : " ") + *static_cast<std::string*>(context));
    }
};

TEST_F(PassesAndAnimationsTest, EndStateAtOnceCompletionLaterInDurationOrder) {
    std::vector<std::string> journal;
    auto a = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    auto b = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    auto delegate = std::make_shared<StopRecorder>(&journal);
    std::string context = "ctx";

    UIView::beginAnimations("slide", &context);
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationDelegate(delegate);
    a->setFrame(CGRectMake(100, 0, 10, 10));
    b->setAlpha(0);
    UIView::commitAnimations();

    UIView::animateWithDuration(0.2, [&] { b->setCenter({50, 50}); },
                                [&](bool finished) { journal.push_back(std::string("short ") + (finished ? "finished" : "cut")); });
    // Committed last but reported first, on the next turn, because its duration is zero.
    UIView::animateWithDuration(0, [&] { a->setAlpha(0.5); }, [&](bool) { journal.push_back("zero"); });

    // The end state is there at once; nothing is reported in the same turn, even for a duration of zero.
    EXPECT_EQ(a->frame().origin.x, 100);
    EXPECT_EQ(b->alpha(), 0);
    EXPECT_EQ(b->center(), CGPointMake(50, 50));
    EXPECT_TRUE(journal.empty());

    turn();
    EXPECT_EQ(journal, (std::vector<std::string>{"zero"}));
    advance(0.2);
    EXPECT_EQ(journal, (std::vector<std::string>{"zero", "short finished"}));
    // Reaches 0.2 + 0.29 = 0.49 seconds, just short of the 0.5 that "slide" needs; the next 0.01
    // completes it.
    advance(0.29);
    EXPECT_EQ(journal.size(), 2u);
    advance(0.01);
    EXPECT_EQ(journal, (std::vector<std::string>{"zero", "short finished", "stop slide finished ctx"}));

    // Records stand in the order of committing, not of finishing: "slide" is first although it
    // ends last.
    const auto& log = UIView::animationLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].name, "slide");
    EXPECT_EQ(log[0].duration, 0.5);
    ASSERT_EQ(log[0].views.size(), 2u);
    // Views are listed in the order they were changed and must be locked before use.
    EXPECT_EQ(log[0].views[0].lock(), a);
    EXPECT_EQ(log[0].views[1].lock(), b);
    // Block animations have no identifier from the caller and are logged under this name.
    EXPECT_EQ(log[1].name, "block");
    EXPECT_EQ(log[1].duration, 0.2);
    EXPECT_TRUE(log[0].finished && log[1].finished && log[2].finished);
}

TEST_F(PassesAndAnimationsTest, DelayRepeatAndAutoreverseLengthenTheWait) {
    std::vector<std::string> journal;
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    UIView::beginAnimations("pulse");
    UIView::setAnimationDuration(0.1);
    UIView::setAnimationDelay(0.2);
    UIView::setAnimationRepeatCount(2);
    // Doubles the time of each repeat, since the way back takes as long as the way there; the
    // delay is counted once.
    UIView::setAnimationRepeatAutoreverses(true);
    UIView::setAnimationBeginsFromCurrentState(true);
    UIView::setAnimationCurve(UIViewAnimationCurve::Linear);
    // Takes the place of a delegate. It captures journal by reference, so the vector must outlive
    // the animation.
    UIView::setAnimationDidStopHandler([&](const std::string& id, bool, void*) { journal.push_back(id); });
    v->setAlpha(0.3);
    UIView::commitAnimations();
    advance(0.59);  // 0.2 + 0.1 × 2 × 2 = 0.6
    EXPECT_TRUE(journal.empty());
    advance(0.01);
    EXPECT_EQ(journal, (std::vector<std::string>{"pulse"}));
    const auto& rec = UIView::animationLog().at(0);
    EXPECT_EQ(rec.curve, UIViewAnimationCurve::Linear);
    EXPECT_TRUE(rec.beginsFromCurrentState);
    EXPECT_EQ(rec.repeatCount, 2);

    // A block that repeats for ever never completes.
    bool completed = false;
    UIView::animateWithDuration(0.1, 0, UIViewAnimationOptionRepeat, [&] { v->setAlpha(1); },
                                [&](bool) { completed = true; });
    // Enough for a hundred runs of 0.1 seconds.
    advance(10);
    EXPECT_FALSE(completed);
}

TEST_F(PassesAndAnimationsTest, DisabledAnimationsCompleteOnTheNextTurnAndLogNoViews) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    bool completed = false;
    UIView::setAnimationsEnabled(false);
    UIView::animateWithDuration(3, [&] { v->setAlpha(0.5); }, [&](bool) { completed = true; });
    // Switched back on before the turn, yet the completion still comes at once: the setting counts
    // when the animation is made, not when it ends. The 3 seconds asked for are logged as 0.
    UIView::setAnimationsEnabled(true);
    turn();
    EXPECT_TRUE(completed);
    EXPECT_EQ(UIView::animationLog().at(0).duration, 0);
    EXPECT_TRUE(UIView::animationLog().at(0).views.empty());

    UIView::performWithoutAnimation([&] { UIView::animateWithDuration(1, [&] { v->setAlpha(1); }); });
    // The setting is put back to enabled after the block, so later animations are not affected.
    EXPECT_TRUE(UIView::areAnimationsEnabled());
}

TEST_F(PassesAndAnimationsTest, TransitionsSwapViewsAtOnce) {
    auto parent = std::make_shared<UIView>();
    auto first = std::make_shared<UIView>(), second = std::make_shared<UIView>(), after = std::make_shared<UIView>();
    parent->addSubview(first);
    parent->addSubview(after);
    bool done = false;
    UIView::transitionFromView(first, second, 0.3, UIViewAnimationOptionTransitionCrossDissolve,
                               [&](bool) { done = true; });
    ASSERT_EQ(parent->subviews().size(), 2u);
    // The new view takes the old one's index, 0, and so stays below the sibling that follows it.
    EXPECT_EQ(parent->subviews()[0], second);
    EXPECT_EQ(first->superview(), nullptr);
    advance(0.3);
    EXPECT_TRUE(done);
    const auto& rec = UIView::animationLog().back();
    EXPECT_EQ(rec.name, "transition");
    EXPECT_EQ(rec.options, unsigned(UIViewAnimationOptionTransitionCrossDissolve));
    // The view taken out of the tree is listed along with the one that replaced it.
    EXPECT_EQ(rec.views.size(), 2u);

    int changed = 0;
    UIView::transitionWithView(parent, 0.25, UIViewAnimationOptionTransitionFlipFromLeft, [&] { ++changed; });
    // The changes run inside the call itself, with no turn needed.
    EXPECT_EQ(changed, 1);
}

// A long session animates without end; the log keeps only the latest records, and a record still in it is
// marked finished when its completion runs, however many were dropped before it.
TEST_F(PassesAndAnimationsTest, AnimationLogKeepsOnlyTheLatestRecords) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    const size_t many = UIView::kAnimationLogCapacity * 4 + 7;
    for (size_t i = 0; i < many; ++i) {
        UIView::beginAnimations("step " + std::to_string(i));
        // Only the last step lasts 0.5 seconds, so after 0.1 the others are done and it alone is
        // pending.
        UIView::setAnimationDuration(i + 1 == many ? 0.5 : 0.1);
        // Alternates so that consecutive steps set different values.
        v->setAlpha(i % 2 ? 1.0 : 0.5);
        UIView::commitAnimations();
    }
    // A reference to the live log, not a copy: the checks below see later changes, including the
    // clearing.
    const auto& log = UIView::animationLog();
    ASSERT_EQ(log.size(), UIView::kAnimationLogCapacity);
    // With a capacity of N there are 4N + 7 steps, and the N kept run from step 3N + 7 to step 4N
    // + 6.
    EXPECT_EQ(log.front().name, "step " + std::to_string(many - UIView::kAnimationLogCapacity));
    EXPECT_EQ(log.back().name, "step " + std::to_string(many - 1));
    EXPECT_EQ(log.back().views.at(0).lock(), v);

    advance(0.1);
    EXPECT_TRUE(log.front().finished);
    EXPECT_FALSE(log.back().finished);
    advance(0.4);
    EXPECT_TRUE(log.back().finished);

    // A clear between commit and completion: the old completion marks nothing in the new log.
    UIView::animateWithDuration(0.2, [&] { v->setAlpha(0.2); });
    // Drops the record of the 0.2 second animation while its completion is still waiting.
    UIView::clearAnimationLog();
    UIView::animateWithDuration(0.4, [&] { v->setAlpha(0.4); });
    advance(0.2);
    ASSERT_EQ(log.size(), 1u);
    // At 0.2 seconds the dropped animation's completion has come due, but the sole record belongs
    // to the 0.4 second one and must stay unfinished.
    EXPECT_FALSE(log.front().finished);
    advance(0.2);
    EXPECT_TRUE(log.front().finished);
}

}  // namespace

/*
 * Puts a question to an article aggregate or a position by trying dynamic casts in turn, article
 * first, and falls back to null, 0, 1 or false when neither fits. It also keeps two process-wide
 * lists of weak pointers: elements noted as having lost their article, and lines already probed
 * for it. askWhetherArticleIsGone starts one more load for a line; a failure travels through the
 * receiver and the main loop to noteArticleGone, and articleIsGone then answers for rows made
 * later.
 */
#include "screens/common/ListCellAggregate.h"
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/RStock.h"
#include "model/ResourceIds.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"

namespace listcell {

namespace {
// The elements whose article load failed; entries of elements that are gone are swept on the next note.
std::vector<std::weak_ptr<platform::Object>>& goneArticleElements() {
    static std::vector<std::weak_ptr<platform::Object>> elements;
    return elements;
}
// The lines already asked about once more (askWhetherArticleIsGone).
std::vector<std::weak_ptr<platform::Object>>& articleProbedElements() {
    static std::vector<std::weak_ptr<platform::Object>> elements;
    return elements;
}
// Both sides are compared as platform::Object addresses, since a base subobject can lie at another
// address than the object that holds it. An expired entry matches nothing, even if a new element
// now sits at the old address.
bool isGoneArticleElement(const std::weak_ptr<platform::Object>& entry, const AggregateObject& aggregate) {
    auto held = entry.lock();
    return held && held.get() == static_cast<const platform::Object*>(&aggregate);
}
AggregateArticle* asArticle(AggregateObject& a) { return dynamic_cast<AggregateArticle*>(&a); }
AggregateArticlePosition* asPosition(AggregateObject& a) { return dynamic_cast<AggregateArticlePosition*>(&a); }
const AggregateArticle* asArticle(const AggregateObject& a) { return dynamic_cast<const AggregateArticle*>(&a); }
// Wider than the non-const overload: it accepts an AggregatePosition, and so do position() and
// quantityStep() through it. articleId() and quantityInBasket() cast to AggregateArticlePosition
// themselves and give 0 for other positions.
const AggregatePosition* asPosition(const AggregateObject& a) { return dynamic_cast<const AggregatePosition*>(&a); }
}  // namespace

RecordPtr<RArticle> article(AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->article();
    if (auto* p = asPosition(aggregate)) return p->article();
    return nullptr;
}

RecordPtr<RPrice> price(AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->price();
    if (auto* p = asPosition(aggregate)) return p->price();
    return nullptr;
}

RecordPtr<RStock> stock(AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->stock();
    if (auto* p = asPosition(aggregate)) return p->stock();
    return nullptr;
}

RecordPtr<RImage> icon(AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->icon();
    if (auto* p = asPosition(aggregate)) return p->icon();
    return nullptr;
}

uint32_t articleId(const AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->articleId();
    if (auto* p = dynamic_cast<const AggregateArticlePosition*>(&aggregate)) return p->articleId();
    return 0;
}

uint32_t quantityStep(const AggregateObject& aggregate) {
    int64_t step = 1;
    if (auto* a = asArticle(aggregate)) step = a->quantityStep();
    else if (auto* p = asPosition(aggregate)) step = p->quantityStep();
    // A step of 6 stays 6, while 0 or -2 becomes 1, so a caller can count up by it.
    return step > 0 ? uint32_t(step) : 1;
}

std::shared_ptr<Position> position(const AggregateObject& aggregate) {
    auto* p = asPosition(aggregate);
    return p ? p->position() : nullptr;
}

uint32_t quantityInBasket(const AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->quantityInBasket();
    if (auto* p = dynamic_cast<const AggregateArticlePosition*>(&aggregate)) return p->quantityInBasket();
    return 0;
}

bool stockIsLocked(AggregateObject& aggregate) {
    auto record = stock(aggregate);
    return record && record->isLocked();
}

void setAmount(AggregateObject& aggregate, int32_t amount) {
    if (auto* a = asArticle(aggregate)) a->setAmount(amount);
    else if (auto* p = dynamic_cast<AggregatePosition*>(&aggregate)) p->setAmount(amount);
}

void noteArticleGone(AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    auto& elements = goneArticleElements();
    std::erase_if(elements, [](const std::weak_ptr<platform::Object>& entry) { return entry.expired(); });
    for (const auto& entry : elements)
        if (isGoneArticleElement(entry, aggregate)) return;
    elements.push_back(aggregate.weak_from_this());
}

bool articleIsGone(AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // A record that has come since outweighs the note: the entry stays in the list, but the answer
    // is false as long as the article is there.
    if (article(aggregate)) return false;
    for (const auto& entry : goneArticleElements())
        if (isGoneArticleElement(entry, aggregate)) return true;
    return false;
}

namespace {
// Hears the store's answer on its thread and hands a failure to the main thread, where the line is noted.
class GoneArticleProbeReceiver : public ArticleReceiver {
public:
    GoneArticleProbeReceiver(std::weak_ptr<platform::Object> element, std::function<void()> whenGone)
        : element_(std::move(element)), whenGone_(std::move(whenGone)) {}
    void setArticle(const RecordPtr<RArticle>&, uint32_t, bool) override {}  // the aggregate's own load brings it
    void loadArticleError(const platform::ErrorPtr&, uint32_t) override {
        // The block carries copies of the weak pointer and the callback instead of this, so it
        // does not need the receiver to live until the main loop runs it.
        platform::MainLoop::post([element = element_, whenGone = whenGone_] {
            auto held = element.lock();
            auto* line = dynamic_cast<AggregateObject*>(held.get());
            // line is null when the element has died meanwhile, as the cast of a null pointer
            // gives null. An article that arrived in the meantime also ends it here, without a
            // note or a call of whenGone.
            if (!line || article(*line)) return;
            noteArticleGone(*line);
            if (whenGone) whenGone();
        });
    }

private:
    std::weak_ptr<platform::Object> element_;
    std::function<void()> whenGone_;
};
}  // namespace

void askWhetherArticleIsGone(AggregateObject& aggregate, std::function<void()> whenGone) {
    SC_ASSERT_MAIN_THREAD();
    if (!position(aggregate) || articleIsGone(aggregate)) return;
    auto& probed = articleProbedElements();
    std::erase_if(probed, [](const std::weak_ptr<platform::Object>& entry) { return entry.expired(); });
    for (const auto& entry : probed)
        if (isGoneArticleElement(entry, aggregate)) return;
    // Entered before the load starts, so that asking again meanwhile returns early. When loadAgain
    // answers false the entry comes off and a later row may ask anew; pop_back counts on it still
    // being the last.
    probed.push_back(aggregate.weak_from_this());
    if (!aggregate.loadAgain(kResourceArticle,
                             std::make_shared<GoneArticleProbeReceiver>(aggregate.weak_from_this(), std::move(whenGone))))
        probed.pop_back();
}

}  // namespace listcell

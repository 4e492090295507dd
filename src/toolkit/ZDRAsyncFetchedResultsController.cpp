/*
 * Keeps elements in named sections and reports changes to a delegate between a will-change and a
 * did-change message, as a table view needs for its updates. An added element is filed in a
 * section and recorded by its ident in objects_ and objectSection_; removal follows those records
 * back to the row. A renamed element is queued and later moved by a throttled run that removes it
 * and adds it again. Methods take lock_ while a caller already holds it, so they rely on its being
 * recursive.
 */
#include "toolkit/ZDRAsyncFetchedResultsController.h"
#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "toolkit/ListShopConfig.h"
#include "platform/Mutex.h"

namespace {
constexpr const char* kNoSection = "no_section";
}

ZDRAsyncFetchedResultsController::ZDRAsyncFetchedResultsController() {
    bool present = false;
    // Grouping needs the setting to be there and to be false: absent or true gives one ungrouped
    // section.
    bool suppress = ListShopConfig::getBoolean(config::kScopeShop, "suppressSectionHeadersGlobal", &present);
    grouped_ = present && !suppress;
}

ZDRAsyncFetchedResultsController::~ZDRAsyncFetchedResultsController() {
    // The invocation may outlive the controller when held elsewhere; with an empty target a late
    // run has nothing to call.
    if (invocation_) invocation_->setTarget({});
}

std::shared_ptr<ZDRAsyncFetchedResultsController> ZDRAsyncFetchedResultsController::make() {
    std::shared_ptr<ZDRAsyncFetchedResultsController> c(new ZDRAsyncFetchedResultsController());
    // Done after construction because setUpInvocation calls shared_from_this, which needs the
    // shared_ptr made above.
    c->setUpInvocation();
    return c;
}

std::shared_ptr<ZDRAsyncFetchedResultsController> ZDRAsyncFetchedResultsController::make(
    const std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate>& delegate, bool grouped) {
    auto c = make();
    c->delegate_ = delegate;
    // The caller's choice replaces the one the constructor read from the configuration.
    c->grouped_ = grouped;
    return c;
}

void ZDRAsyncFetchedResultsController::setUpInvocation() {
    invocation_ = ZDRThrottlingInvocation::make(0.5, ZDRThrottlingInvocation::FromStart);
    // The controller owns the invocation, so its target holds the controller weakly to avoid a
    // cycle.
    std::weak_ptr<ZDRAsyncFetchedResultsController> weak =
        std::static_pointer_cast<ZDRAsyncFetchedResultsController>(shared_from_this());
    invocation_->setTarget([weak](const std::vector<platform::Value>&) {
        if (auto self = weak.lock()) self->sectionNameDidChangeBatch();
    });
    invocation_->setSkipNInvocations(1);
}

// ---- Reports

// The delegate (a screen) is held for the length of a message. Off the main thread that hold may be the last
// one, when the main thread let the screen go meanwhile: the screen is then released on the main loop, where
// its destructor may touch its views.
template <class Call>
void ZDRAsyncFetchedResultsController::tellDelegate(Call&& call) {
    // The message runs on the calling thread, and section and row reports come while lock_ is
    // held. A delegate must therefore not wait in them for another thread that needs this
    // controller.
    auto d = delegate();
    if (!d) return;
    call(*d);
    if (!platform::RunLoop::isMainThread()) platform::MainLoop::post([held = std::move(d)] {});
}

void ZDRAsyncFetchedResultsController::willChangeContent() {
    tellDelegate([&](ZDRAsyncFetchedResultsControllerDelegate& d) { d.controllerWillChangeContent(*this); });
}

void ZDRAsyncFetchedResultsController::didChangeSection(const std::shared_ptr<Section>& section, long index, int type) {
    tellDelegate([&](ZDRAsyncFetchedResultsControllerDelegate& d) { d.controllerDidChangeSection(*this, section, index, type); });
}

void ZDRAsyncFetchedResultsController::didChangeObject(const DatasourceElementPtr& element,
                                                       const std::optional<NSIndexPath>& oldPath, int type,
                                                       const std::optional<NSIndexPath>& newPath) {
    tellDelegate([&](ZDRAsyncFetchedResultsControllerDelegate& d) {
        d.controllerDidChangeObject(*this, element, oldPath, type, newPath);
    });
}

void ZDRAsyncFetchedResultsController::didChangeContent(int type) {
    tellDelegate([&](ZDRAsyncFetchedResultsControllerDelegate& d) { d.controllerDidChangeContent(*this, type); });
}

// ---- Adding

std::optional<std::string> ZDRAsyncFetchedResultsController::objectSectionName(const DatasourceElementPtr& element) {
    if (!grouped_) return std::string(kNoSection);
    // Registered before the name is read, so that a later change of the name is reported to
    // sectionNameDidChange and the element can be moved.
    element->setSectionDelegate(std::static_pointer_cast<ZDRAsyncFetchedResultsController>(shared_from_this()));
    return element->sectionName();
}

void ZDRAsyncFetchedResultsController::addObject(const DatasourceElementPtr& element, bool inBatch) {
    if (!element) return;
    // Just an explicit false keeps the element out; an element that gives no answer is added.
    // Returning before the first report means a skipped element leaves no empty change behind.
    if (auto visible = element->isDepartmentVisible(); visible && !*visible) return;
    // In a batch the caller sends the opening and closing messages once for the whole list.
    if (!inBatch) willChangeContent();
    {
        platform::MutexLock guard(lock_);
        std::shared_ptr<Section> section;
        long sectionIndex = 0;
        bool filed = true;
        if (grouped_) {
            auto name = objectSectionName(element);
            if (!name) {
                // An element without a section name is not stored and has no row, but the closing
                // message below is still sent to match the opening one.
                filed = false;
            } else if (auto it = sectionIndexTitles_.find(*name); it != sectionIndexTitles_.end()) {
                section = it->second;
                sectionIndex = indexOfSection(section.get());
            } else {
                section = std::make_shared<Section>(*name);
                if (sectionSortOrder_ == 1 || sectionSortOrder_ == 2) {
                    // Before the first existing section that does not compare lower: the newest first among equals.
                    bool ascending = sectionSortOrder_ == 1;
                    // The search is binary and so relies on sections_ being sorted already. In
                    // ascending order, with A and C present, B passes A, stops at C and gets index
                    // 1.
                    auto pos = std::partition_point(sections_.begin(), sections_.end(), [&](const auto& s) {
                        return (ascending ? s->compare(*section) : s->compareReverse(*section)) < 0;
                    });
                    // Taken before the insertion, which invalidates pos.
                    sectionIndex = pos - sections_.begin();
                    sections_.insert(pos, section);
                } else {
                    sectionIndex = long(sections_.size());
                    sections_.push_back(section);
                }
                sectionIndexTitles_[*name] = section;
                // The new section is announced while still empty; its first row follows as a
                // report of its own, so the delegate knows the section before a row refers to it.
                didChangeSection(section, sectionIndex, kFetchedResultsChangeInsert);
            }
        } else if (!sections_.empty()) {
            section = sections_.front();
        } else {
            section = std::make_shared<Section>(kNoSection);
            sectionIndexTitles_[kNoSection] = section;
            sections_.push_back(section);
            didChangeSection(section, 0, kFetchedResultsChangeInsert);
        }
        if (filed) {
            section->rows().push_back(element);
            long row = long(section->rows().size()) - 1;
            auto key = element->ident();
            // With the same key in two sections, this points to the one added to last, and a
            // search looks there.
            objectSection_[key] = section;
            // Adding a key again makes another row but no second entry; the count tells
            // removeObject when the last row has gone.
            auto& held = objects_[key];
            held.element = element;
            ++held.rows;
            didChangeObject(element, std::nullopt, kFetchedResultsChangeInsert, NSIndexPath::indexPathForRow(row, sectionIndex));
        }
    }
    if (!inBatch) didChangeContent(kFetchedResultsChangeInsert);
}

void ZDRAsyncFetchedResultsController::addObjectList(const std::vector<DatasourceElementPtr>& list) {
    if (list.empty()) return;
    // One pair of messages encloses the whole list. Off the main thread the opening and the row
    // reports are sent at once from this thread, and the closing one is posted to the main loop.
    willChangeContent();
    for (const auto& element : list) addObject(element, true);
    if (platform::RunLoop::isMainThread()) {
        didChangeContent(kFetchedResultsChangeInsert);
    } else {
        // Held weakly, so a waiting report does not keep the controller alive.
        std::weak_ptr<ZDRAsyncFetchedResultsController> weak =
            std::static_pointer_cast<ZDRAsyncFetchedResultsController>(shared_from_this());
        platform::MainLoop::post(weak, [](auto& self) { self.didChangeContent(kFetchedResultsChangeInsert); });
    }
}

// ---- Finding

long ZDRAsyncFetchedResultsController::indexOfSection(const Section* section) const {
    // Compares by address, not by name, and takes no lock itself: the callers hold lock_ so that
    // the index stays valid while they use it.
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].get() == section) return long(i);
    return -1;
}

std::optional<NSIndexPath> ZDRAsyncFetchedResultsController::indexPathForObject(const DatasourceElementPtr& element) const {
    if (!element) return std::nullopt;
    platform::MutexLock guard(lock_);
    // The key leads straight to one section, so just its rows are searched; the first row that
    // compares equal wins when the element is there twice.
    auto it = objectSection_.find(element->ident());
    if (it == objectSection_.end()) return std::nullopt;
    auto section = it->second.lock();
    if (!section) return std::nullopt;
    long index = indexOfSection(section.get());
    // The section object can still be alive in other hands after it has left sections_; it then
    // has no index to report.
    if (index < 0) return std::nullopt;
    const auto& rows = section->rows();
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r] && rows[r]->isEqualToAggregateObject(*element)) return NSIndexPath::indexPathForRow(long(r), index);
    return std::nullopt;
}

DatasourceElementPtr ZDRAsyncFetchedResultsController::objectAtIndexPath(const NSIndexPath& path) const {
    platform::MutexLock guard(lock_);
    // A path that no longer fits, such as one from before a removal, gives null, whereas
    // sectionNameForIndex and numberOfRowsInSection throw std::out_of_range.
    if (path.section < 0 || path.section >= long(sections_.size())) return nullptr;
    const auto& rows = sections_[size_t(path.section)]->rows();
    if (path.row < 0 || path.row >= long(rows.size())) return nullptr;
    return rows[size_t(path.row)];
}

std::string ZDRAsyncFetchedResultsController::sectionNameForIndex(long section) const {
    platform::MutexLock guard(lock_);
    // A negative index becomes a huge unsigned one and throws as well.
    return sections_.at(size_t(section))->name();
}

long ZDRAsyncFetchedResultsController::numberOfSections() const {
    platform::MutexLock guard(lock_);
    return long(sections_.size());
}

long ZDRAsyncFetchedResultsController::numberOfRowsInSection(long section) const {
    platform::MutexLock guard(lock_);
    return long(sections_.at(size_t(section))->numberOfObjects());
}

std::vector<long> ZDRAsyncFetchedResultsController::rowCounts() const {
    // A single lock covers the whole count, so the numbers belong to one moment; asking section by
    // section could mix states from before and after a change.
    platform::MutexLock guard(lock_);
    std::vector<long> counts;
    counts.reserve(sections_.size());
    for (const auto& s : sections_) counts.push_back(long(s->numberOfObjects()));
    return counts;
}

std::vector<DatasourceElementPtr> ZDRAsyncFetchedResultsController::objects() const {
    platform::MutexLock guard(lock_);
    std::vector<DatasourceElementPtr> out;
    for (const auto& s : sections_) out.insert(out.end(), s->rows().begin(), s->rows().end());
    return out;
}

size_t ZDRAsyncFetchedResultsController::heldObjectCount() const {
    platform::MutexLock guard(lock_);
    // Counts distinct keys, not rows: an element added twice counts once here and appears twice in
    // objects().
    return objects_.size();
}

std::string ZDRAsyncFetchedResultsController::sectionIndexTitleForSectionName(const std::string& name) {
    // The delegate's title comes first; without a delegate, or when it returns none, the title is
    // derived from the name.
    if (auto d = delegate())
        if (auto title = d->sectionIndexTitleForSectionName(*this, name)) return *title;
    // An empty name has no first character: its index title is empty too.
    if (name.empty()) return {};
    // The first character, whole (a UTF-8 sequence), in upper case: "é" gives "É" as "e" gives "E". A character
    // without a single upper-case form (ß, a digit) stays as it is; a broken sequence is its first byte.
    int32_t length = int32_t(std::min<size_t>(name.size(), 4));
    // Four bytes is the longest UTF-8 sequence. U8_NEXT moves end past the character: for "é" it
    // reads two bytes, leaves end at 2 and gives U+00E9, which becomes U+00C9.
    int32_t end = 0;
    UChar32 c = 0;
    U8_NEXT(name.data(), end, length, c);
    if (c < 0) return name.substr(0, 1);
    UChar32 upper = u_toupper(c);
    char out[U8_MAX_LENGTH];
    int32_t written = 0;
    UBool failed = false;
    U8_APPEND(out, written, U8_MAX_LENGTH, upper, failed);
    if (failed) return name.substr(0, size_t(end));
    // The length is that of the upper-case form, which can differ from the original's: the
    // two-byte "ı" becomes the one-byte "I".
    return std::string(out, size_t(written));
}

// ---- Removing

void ZDRAsyncFetchedResultsController::removeObject(const DatasourceElementPtr& element, bool inBatch) {
    platform::MutexLock guard(lock_);
    // Sent before the lookup, so removing an element that is not held still produces an empty pair
    // of messages.
    if (!inBatch) willChangeContent();
    auto path = indexPathForObject(element);
    if (path) {
        // The local pointer keeps the section alive after it has left sections_, for its name and
        // for the report below.
        auto section = sections_[size_t(path->section)];
        section->rows().erase(section->rows().begin() + path->row);
        didChangeObject(element, path, kFetchedResultsChangeDelete, std::nullopt);
        // Empty sections are not kept. The row's deletion is reported first, then the section's,
        // with the index it had before it was erased.
        if (section->rows().empty()) {
            sections_.erase(sections_.begin() + path->section);
            sectionIndexTitles_.erase(section->name());
            didChangeSection(section, path->section, kFetchedResultsChangeDelete);
        }
        // The key stays held while another row of it is left (the same element added twice).
        if (auto held = objects_.find(element->ident()); held != objects_.end() && --held->second.rows <= 0) {
            objects_.erase(held);
            objectSection_.erase(element->ident());
            // A rename still waiting for its run must not bring the element back.
            forgetPendingRenames(element->ident());
        }
    }
    if (!inBatch) didChangeContent(kFetchedResultsChangeDelete);
}

void ZDRAsyncFetchedResultsController::removeObjectList(const std::vector<DatasourceElementPtr>& list) {
    {
        // The lock spans the test and the full removal, so no element can slip in between; it is
        // released before the element-by-element path, where removeObject takes it for each one.
        platform::MutexLock guard(lock_);
        if (objects_.empty() || list.empty()) return;
        // Would any held element remain (by identity)?
        bool remains = false;
        for (const auto& [key, held] : objects_) {
            if (std::find(list.begin(), list.end(), held.element) == list.end()) {
                remains = true;
                break;
            }
        }
        if (!remains) {
            // When the list covers everything held, sections are reported instead of rows: two
            // sections of 50 rows give two deletions rather than 102.
            removeAllObjects();
            return;
        }
    }
    willChangeContent();
    for (const auto& element : list) removeObject(element, true);
    didChangeContent(kFetchedResultsChangeDelete);
}

void ZDRAsyncFetchedResultsController::removeAllObjects() {
    platform::MutexLock guard(lock_);
    willChangeContent();
    while (!sections_.empty()) {
        // Going from the back keeps the indices right without shifting: after the pop the size
        // equals the index of the section just removed, so three sections are reported as 2, 1, 0.
        auto section = sections_.back();
        sections_.pop_back();
        didChangeSection(section, long(sections_.size()), kFetchedResultsChangeDelete);
    }
    sectionIndexTitles_.clear();
    objects_.clear();
    objectSection_.clear();
    // Renames waiting for their run concern elements that are gone now.
    pendingDelete_.clear();
    pendingAdd_.clear();
    didChangeContent(kFetchedResultsChangeDelete);
}

void ZDRAsyncFetchedResultsController::updateWithObjectList(const std::vector<DatasourceElementPtr>& list,
                                                            bool removeMissing) {
    // Removal and addition are two separate changes with their own messages. An empty list with
    // removeMissing just clears; without removeMissing the list is added to what is held.
    if (removeMissing) removeAllObjects();
    addObjectList(list);
}

// ---- Renaming

void ZDRAsyncFetchedResultsController::sectionNameDidChange(const std::optional<std::string>& newName,
                                                            const std::optional<std::string>& oldName,
                                                            const DatasourceElementPtr& element) {
    if (!element || newName == oldName) return;
    // A report without a new name carries no old name on to the re-filing either: the element is only queued
    // for addition (where a grouped controller leaves it out for want of a name).
    bool hasOldName = newName.has_value() && oldName.has_value();
    if (platform::RunLoop::isMainThread()) {
        sectionNameDidChangeOnMain(element, hasOldName);
        return;
    }
    // The queues are filled on the main thread, and the weak pointer lets the controller go while
    // the report waits.
    std::weak_ptr<ZDRAsyncFetchedResultsController> weak =
        std::static_pointer_cast<ZDRAsyncFetchedResultsController>(shared_from_this());
    platform::MainLoop::post(weak, [element, hasOldName](auto& self) {
        self.sectionNameDidChangeOnMain(element, hasOldName);
    });
}

void ZDRAsyncFetchedResultsController::sectionNameDidChangeOnMain(const DatasourceElementPtr& element, bool hasOldName) {
    {
        platform::MutexLock guard(lock_);
        // An element filed under its old name but no longer held was removed before its report came: filing it
        // anew would bring back a row the list let go.
        if (hasOldName && !objects_.count(element->ident())) return;
        // Several renames before the throttled run re-file the element once; queued twice it would be added twice.
        auto queue = [&element](std::vector<DatasourceElementPtr>& pending) {
            if (std::find(pending.begin(), pending.end(), element) == pending.end()) pending.push_back(element);
        };
        if (hasOldName) queue(pendingDelete_);
        queue(pendingAdd_);
    }
    // Called after lock_ is released; the throttled target then runs sectionNameDidChangeBatch,
    // which works through what has gathered in both queues.
    if (invocation_) invocation_->invokeWithObject();
}

void ZDRAsyncFetchedResultsController::forgetPendingRenames(const ZDRIdentPtr& key) {
    // Compares idents rather than pointers, so another object with the same key is dropped too.
    // removeObject calls this with lock_ held.
    auto sameKey = [&key](const DatasourceElementPtr& e) { return ZDRIdentEqual()(e->ident(), key); };
    std::erase_if(pendingDelete_, sameKey);
    std::erase_if(pendingAdd_, sameKey);
}

void ZDRAsyncFetchedResultsController::sectionNameDidChangeBatch() {
    platform::MutexLock guard(lock_);
    // The queues are emptied first, because removeObject strikes removed keys from them; the
    // elements still to be added are out of its reach in the local list.
    auto deletes = std::move(pendingDelete_);
    auto adds = std::move(pendingAdd_);
    pendingDelete_.clear();
    pendingAdd_.clear();
    // Removal has to come first: objectSection_ still points to the old section. Moving from
    // "Milk" to "Dairy", an earlier addition would redirect it to "Dairy", and the removal would
    // take the new row and leave the old one. Holding lock_ over both steps hides the gap from
    // other threads.
    removeObjectList(deletes);
    addObjectList(adds);
}

std::string ZDRAsyncFetchedResultsController::description() const {
    platform::MutexLock guard(lock_);
    std::string out = "<ZDRAsyncFetchedResultsController: grouped=" + std::to_string(grouped_ ? 1 : 0) + " sections=(";
    for (size_t i = 0; i < sections_.size(); ++i) out += (i ? ", " : "") + sections_[i]->description();
    return out + ")>";
}

/*
 * Keeps one stored document info in a slot and passes the answers of its load on to the listeners.
 * make() constructs the aggregate and then calls reset(), which creates the slot that the reads
 * and the answers work on. Answers go through aggregatemain::apply with a weak reference.
 */
#include "model/AggregateDocumentInfo.h"
#include "model/RecordTypes.h"
#include "model/ResourceIds.h"
#include "model/AggregateMainThread.h"

std::shared_ptr<AggregateDocumentInfo> AggregateDocumentInfo::make(const ZDRIdentPtr& ident) {
    auto aggregate = std::make_shared<AggregateDocumentInfo>(ident);
    aggregate->reset();
    return aggregate;
}

void AggregateDocumentInfo::reset() { slot_ = instanceVariableWithResourceId(kResourceDocumentInfo, this); }

RecordPtr<RDocumentInfo> AggregateDocumentInfo::documentInfo() { return slot_ ? slot_->objectAs<RDocumentInfo>() : nullptr; }

int32_t AggregateDocumentInfo::documentInfoStatus() const { return slot_ ? slot_->status() : 0; }

bool AggregateDocumentInfo::isObjectNull() const { return !slot_ || !slot_->peek(); }

// A null record is dropped: the slot keeps what it had and no listener is told. Otherwise the slot
// is filled first, so a listener that reads documentInfo() while being told finds the new record.
void AggregateDocumentInfo::setDocumentInfo(const RecordPtr<RDocumentInfo>& info, uint32_t, bool) {
    aggregatemain::apply(weak_from_this(), [this, info] {
        if (!info) return;
        slot_->setObject(info);
        listeners_.notifyListeners([&](DocumentInfoListener& l) { l.updatedDocumentInfo(info, *this); });
    });
}

void AggregateDocumentInfo::loadDocumentInfoError(const platform::ErrorPtr& error, uint32_t) {
    aggregatemain::apply(weak_from_this(), [this, error] {
        listeners_.notifyListeners([&](DocumentInfoListener& l) { l.loadDocumentInfoError(error, *this); });
    });
}

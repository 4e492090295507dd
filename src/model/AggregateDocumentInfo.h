#pragma once
#include <memory>
#include "model/AggregateObject.h"

class AggregateDocumentInfo;

// Told when a document info's aggregate got its record, or its load failed.
class DocumentInfoListener {
public:
    virtual ~DocumentInfoListener() = default;
    virtual void updatedDocumentInfo(const RecordPtr<RDocumentInfo>& info, AggregateObject& aggregate) = 0;
    virtual void loadDocumentInfoError(const platform::ErrorPtr&, AggregateObject&) {}
};

// The aggregate of one stored document info (resource 26, local): a lazy slot that asks for the record by
// the key's 32-bit number on first read, and listeners told when it arrives. Made by make(); main thread only
// (answers are handed to the main run loop before they are kept and told).
class AggregateDocumentInfo : public AggregateObject, public DocumentInfoReceiver {
public:
    // The key: a ZDRIdent32 of the document's id.
    static std::shared_ptr<AggregateDocumentInfo> make(const ZDRIdentPtr& ident);

    // The record; the first read starts its load.
    RecordPtr<RDocumentInfo> documentInfo();
    int32_t documentInfoStatus() const;
    int32_t status() const override { return documentInfoStatus(); }
    bool isObjectNull() const override;

    [[nodiscard]] platform::Subscription addDocumentInfoListener(const std::shared_ptr<DocumentInfoListener>& l) { return listeners_.addListener(l); }

    void setDocumentInfo(const RecordPtr<RDocumentInfo>& info, uint32_t id, bool hasFollowUp) override;
    void loadDocumentInfoError(const platform::ErrorPtr& error, uint32_t id) override;

    void reset() override;
    explicit AggregateDocumentInfo(ZDRIdentPtr ident) : AggregateObject(std::move(ident)) {}  // use make()

private:
    std::shared_ptr<AggregateSlot> slot_;
    ZDRListeners<DocumentInfoListener> listeners_;
};

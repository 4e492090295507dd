#pragma once
#include <memory>
#include <optional>
#include "toolkit/services/DocumentServices.h"

class ModelServices;

// The documents screens show: the data-sheet document manager (made on first use by the screens library's
// factory over the resource access of the moment, which it asks `store` for at each use; none without the
// factory) and the current shop's information records, held as the application's shop reads deliver them
// (takeInformations). Nothing is loaded here: before the first delivery there are none, and asking then asks
// `store` for the shop record, which reads both when nobody has for the registered shop yet. The application
// delegate owns it and hands it to screens as their DocumentServices. Main thread.
class AppDocumentServices : public DocumentServices {
public:
    explicit AppDocumentServices(std::weak_ptr<ModelServices> store) : store_(std::move(store)) {}

    std::shared_ptr<DocumentManager> dm() override;
    ZDRKeyOrderedMap<std::shared_ptr<ZDRSerializable>> informations() override;
    // What a shop read found; replaces what is held (an empty answer too).
    void takeInformations(ZDRKeyOrderedMap<std::shared_ptr<ZDRSerializable>> informations);

private:
    const std::weak_ptr<ModelServices> store_;
    std::shared_ptr<DocumentManager> dm_;
    std::optional<ZDRKeyOrderedMap<std::shared_ptr<ZDRSerializable>>> informations_;
};

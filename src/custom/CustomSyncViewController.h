#pragma once
#include "shell/SyncViewController.h"

// The customer's sync screen: the message box takes "syncTextBackground", and after the first completed sync
// of an installation the information resource is switched to a full first sync and diff updates (once: the
// user defaults then hold "migrationFromOrvo2.0IsCompleted").
class CustomSyncViewController : public SyncViewController {
public:
    static constexpr const char* kMigrationKey = "migrationFromOrvo2.0IsCompleted";
    static constexpr uint32_t kInformationResourceId = 30;

    void loadView() override;
    std::string className() const override { return "CustomSyncViewController"; }

protected:
    void completed() override;
};

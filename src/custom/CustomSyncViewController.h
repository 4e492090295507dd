#pragma once
#include "shell/SyncViewController.h"

// The customer's sync screen: the message box takes "syncTextBackground", and after the first completed sync
// of an installation the information resource is switched to a full first sync and diff updates (once: the
// user defaults then hold "migrationFromOrvo2.0IsCompleted").
class CustomSyncViewController : public SyncViewController {
public:
    static constexpr const char* kMigrationKey = "migrationFromOrvo2.0IsCompleted";
    static constexpr uint32_t kInformationResourceId = 30;

    // On top again after another shop was chosen in the flow (the question after a changed shop list), the screen
    // made in the language of the shop left speaks the chosen shop's, now in force: its title, progress caption and
    // cancel button.
    void viewWillAppear(bool animated) override;
    std::string className() const override { return "CustomSyncViewController"; }

protected:
    void completed() override;
    // The message box in "syncTextBackground", whenever the screen builds its parts (again for another shop).
    void buildShopsLooks() override;
};

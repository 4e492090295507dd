/*
 * Small methods that write or return value_ or touch no member; only checkedEntry asserts the main
 * thread, and does so before its write.
 */
#include "screens/planted/Planted.h"
#include "platform/ThreadChecker.h"

void PlantedScreen::checkedEntry() {
    SC_ASSERT_MAIN_THREAD();
    value_ = 1;
}

void PlantedScreen::uncheckedEntry() {
    value_ = 2;
}

int PlantedScreen::oneLineGetter() const { return value_; }

void PlantedScreen::viewDidLoad() {
    value_ = 3;
}

int PlantedScreen::staticHelper() {
    return 4;
}

void PlantedScreen::privateHelper() {
    value_ = 5;
}

void PlantedAnyThread::anyThreadEntry() {
    int unused = 6;
    (void)unused;
}

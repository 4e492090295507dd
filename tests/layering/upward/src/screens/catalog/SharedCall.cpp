// Planted: a screen that looks the application delegate up instead of taking the services handed in.
void plantedScreen() {
    auto delegate = AppDelegate::shared();
    // Allowed: a comment that names ModelServices::shared() calls nothing.
}

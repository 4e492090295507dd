// Planted: a screen that reaches the checkout's services through a global copy instead of taking them handed in.
void plantedCheckoutScreen() { auto host = CheckoutModelHost::shared(); }

// Planted: a screen that looks the user-side lists up instead of taking them from the services handed in.
void plantedListsCall() { auto lists = UserListServices::shared(); }

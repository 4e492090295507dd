// Allowed: a file on the list of those still to move.
void listedPart() { auto services = ModelServices::shared(); }

// Planted: a model source that looks the store services up instead of being handed them.
void plantedModel() { auto services = ModelServices::shared(); }

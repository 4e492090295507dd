# Read by CTest (a TEST_INCLUDE_FILES entry of tests/app, the test folder added last): the rough seconds of the
# script tests defined outside tests/app (the root folder's and the model's, read before this file), as COST.
# CTest starts tests in descending cost; on a clean clone it has no measured times yet, so without these the long
# ones start wherever their turn comes and two cores can idle at the end while one of them runs alone. The test
# programs' shards get theirs where they are defined (shopclient_test_shards), the app's own script tests in
# tests/app/CMakeLists.txt. Only the order they give matters, not the figures.
set_tests_properties(layering.tree model_demo_catalogue_generated mainthread.entries PROPERTIES COST 5)

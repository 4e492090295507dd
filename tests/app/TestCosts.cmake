# Read by CTest (a TEST_INCLUDE_FILES entry of tests/app, the test folder added last), after every test program's
# discovered tests: the rough seconds of the long gtest cases, as COST. CTest starts tests in descending cost; on
# a clean clone it has no measured times yet, so without these the long cases start wherever their program's
# turn comes and two cores can idle at the end while one of them runs alone. A name not in this run (a filter, a
# renamed test) is passed over. The app's own script tests get theirs in tests/app/CMakeLists.txt. Measured at
# `ctest -j2` on two cores under load; only the order they give matters, not the figures.

# The damage table: one start per store file of the kind, so the kinds with many files take longest.
foreach(damage_table_kind catalogue_stores:5 catalogue_objects:4 meta_files:2.5 user_stores:2
                          other_server_stores:2 indexes_and_sync_states:1.5 preferences:1 key_chain:1)
  string(REPLACE ":" ";" damage_table_pair ${damage_table_kind})
  list(GET damage_table_pair 0 damage_table_name)
  list(GET damage_table_pair 1 damage_table_cost)
  foreach(damage_table_way cut_to_0 cut_to_half zeroed bytes_flipped replaced_by_a_folder)
    set_tests_properties(
      "Kinds/DamageTableTest.EveryDamagedFileIsRepairedWithoutLosingTheUsersData/${damage_table_name}_${damage_table_way}"
      PROPERTIES COST ${damage_table_cost})
  endforeach()
endforeach()

set_tests_properties(HostileAnswers.EachEndsWithinItsMemoryAndLeavesTheUserAnAnswer PROPERTIES COST 20)
set_tests_properties(DepartmentStylesDemoTest.TheTabletPagesShowTheRowOfTheNextPageAndSwipe
                     ShopListRepairTest.AStoredListThatCannotBeUsedIsSetAsideAndFetchedAgain PROPERTIES COST 7)
set_tests_properties(Devices/ListPicturesTest.TheBasketTheListDetailInItsModesAndTheWheel/tablet
                     DocumentsDemoTest.ADataSheetIsDownloadedWithProgressOpenedAsPdfAndDeleted
                     ContentPagesPictureTest.OnTheTablet
                     MainRoadTest.AFailedFirstSyncIsRetriedAndACutUpdateKeepsTheCatalogue
                     MainRoadTest.TheFirstSyncShowsProgressAndALanguageSwitchSyncsTheOtherShop
                     BasketAmountsTest.TheBasketAndTheShopAgreeToTheCent PROPERTIES COST 5)
set_tests_properties(ContentPagesPictureTest.OnThePhone SoapBindingTest.TheRequestOnTheWire
                     Devices/ListPicturesTest.TheBasketTheListDetailInItsModesAndTheWheel/phone PROPERTIES COST 4)
# Script tests defined outside tests/app (the root folder's and the model's, read before this file).
set_tests_properties(layering.tree model_demo_catalogue_generated mainthread.entries PROPERTIES COST 5)

#pragma once
#include "model/RIdList.h"
#include "model/RRawRecord.h"

// The record classes that the resource table, the receivers and the local data stores name. Until a class's
// decoder exists its name stands for RRawRecord; a record class is added by replacing its line here with the
// include of its header (the class derives from ModelRecord and is constructed from a ZDRReader). The table
// (RecordClasses.cpp) and every signature of the resource access then take the new class unchanged.
using RShopConfigurations = RRawRecord;
using RShop = RRawRecord;
using RArticle = RRawRecord;
using RPrice = RRawRecord;
using RStock = RRawRecord;
using RDepartment = RRawRecord;
using RPackaging = RRawRecord;
using RArticleDetail = RRawRecord;
using RDepartmentDetail = RRawRecord;
using RImage = RRawRecord;
using RDocument = RRawRecord;
using RInformation = RRawRecord;
using RDocumentInfo = RRawRecord;
using RSupplier = RRawRecord;
using RUser = RRawRecord;
using Position = RRawRecord;
using ShoppingList = RRawRecord;
using Order = RRawRecord;
using RAddress = RRawRecord;
using RPaymentMethod = RRawRecord;
using RPhysicalStore = RRawRecord;
using RTiledImage = RRawRecord;
using RTiledImageProperties = RRawRecord;
using RConfigurationProfile = RRawRecord;
using RConfigurationArticleGroup = RRawRecord;
using RFavoriteArticle = RRawRecord;
using RRemoteArticleSearchResult = RRawRecord;
// The local user profile, kept in the engine's named file "user".
using User = RRawRecord;

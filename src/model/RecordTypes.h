#pragma once
#include "model/Order.h"
#include "model/Position.h"
#include "model/RAddress.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RConfigurationProfile.h"
#include "model/RDepartment.h"
#include "model/RDocument.h"
#include "model/RDocumentInfo.h"
#include "model/RIdList.h"
#include "model/RImage.h"
#include "model/RPaymentMethod.h"
#include "model/RPhysicalStore.h"
#include "model/RPrice.h"
#include "model/RRawRecord.h"
#include "model/RShop.h"
#include "model/RStockFull.h"
#include "model/RSupplier.h"
#include "model/RTiledImageProperties.h"
#include "model/RUser.h"
#include "model/ShoppingList.h"
#include "model/User.h"
#include "model/RecordTypesFwd.h"

// The record classes that the resource table, the receivers and the local data stores name. Until a class's
// decoder exists its name stands for RRawRecord (the aliases in model/RecordTypesFwd.h); a record class is
// added by replacing its alias there with a declaration and including its header here (the class derives
// from ModelRecord and is constructed from a ZDRReader). The table (RecordClasses.cpp) and every signature of
// the resource access then take the new class unchanged.
//
// Decoded so far (their headers above): RShop and RPackaging, RArticle, RPrice, RStock (the common start of
// the stock records; the table's "RStockFull" is the per-warehouse stock record),
// RArticleDetail and RDepartmentDetail (a content page), RDepartment, RImage, the local user profile User (the
// engine's named file "user"), the user side: the remote user RUser, RAddress, RPaymentMethod (with
// RCreditCard) and RPhysicalStore; and the content records: RDocument, RDocumentInfo, RSupplier, RInformation,
// RTiledImageProperties and the configurator's RConfigurationProfile and RConfigurationArticleGroup.

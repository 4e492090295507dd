#pragma once

// The record classes by name only, for headers that name them by pointer or reference (the receivers, the
// resource access's signatures): including the whole of model/RecordTypes.h there made every header that
// reaches a receiver parse all the record headers. A source that reads a record includes its header.
class Order;
class Position;
class RAddress;
class RArticle;
class RArticleDetail;
class RConfigurationArticleGroup;
class RConfigurationProfile;
class RCreditCard;
class RDepartment;
class RDepartmentDetail;
class RDocument;
class RDocumentInfo;
class RIdList;
class RImage;
class RInformation;
class RPackaging;
class RPaymentMethod;
class RPhysicalStore;
class RPrice;
class RRawRecord;
class RShop;
class RStock;
class RStockFull;
class RSupplier;
class RTiledImageProperties;
class RUser;
class ShoppingList;
class User;

// Record kinds without a decoder of their own yet stand for RRawRecord (model/RecordTypes.h).
using RShopConfigurations = RRawRecord;
using RTiledImage = RRawRecord;
// A favourite is stored as its (article) position record.
using RFavoriteArticle = Position;
using RRemoteArticleSearchResult = RRawRecord;

#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/Object.h"
#include "screens/common/EmailMessage.h"
#include "screens/common/TextMessage.h"

class AggregateArticle;
class ModelServices;
class PositionList;

// Turns shop objects into messages for the sharing centre. Made by name (the shop string
// "socialMessageComposerClassName", else SocialMessageComposerDefault), so a customer's composer replaces the
// default. Main thread only; the list and PDF messages load articles synchronously.
class SocialMessageComposer : public platform::Object {
public:
    virtual EmailMessage composeEmailRecommendationForArticle(AggregateArticle& article) = 0;
    virtual TextMessage composeSMSRecommendationForArticle(AggregateArticle& article) = 0;
    virtual EmailMessage composeEmailRecommendationForPositionList(const PositionList& list) = 0;
    virtual EmailMessage composeEmailWithPdf(const std::string& path, uint32_t articleId) = 0;

    // The store access the articles load through; the sharing centre hands its own.
    void setStore(std::weak_ptr<ModelServices> store) { store_ = std::move(store); }
    std::shared_ptr<ModelServices> store() const { return store_.lock(); }

private:
    std::weak_ptr<ModelServices> store_;
};

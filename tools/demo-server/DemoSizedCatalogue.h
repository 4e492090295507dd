#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "DemoCatalogue.h"

// A catalogue of any size, for measuring the client at the sizes real shops have: generated articles with
// their prices and stocks in the layouts the client decodes, and one department that holds them all. The
// benchmarks read the same records the demo server serves with `--articles N`, so their figures can be
// repeated against a running server.
namespace demo {

// Generated article ids start here, well above the demo shop's own.
inline constexpr uint32_t kGeneratedFirstArticleId = 100000;
// The department that holds every generated article, a child of the demo shop's first department.
inline constexpr uint32_t kGeneratedDepartmentId = 9000;
inline constexpr uint32_t kGeneratedParentDepartmentId = 100;

struct GeneratedArticle {
    uint32_t id = 0;
    std::string article, price, stock;  // records in the client's layouts
};

// The article's name: words drawn from small lists by the id, so that names repeat words (as a search over
// a real catalogue meets them) and each name is still its own ("Steel Hinge Bracket 12345").
std::string generatedArticleName(uint32_t id);
// The article at `index` (0-based) of the generated ones: id kGeneratedFirstArticleId + index.
GeneratedArticle generatedArticle(uint32_t index);
// `count` articles with ids kGeneratedFirstArticleId onwards, each with a plain price and a stock in two
// warehouses.
std::vector<GeneratedArticle> generatedArticles(uint32_t count);
// A department record holding the article ids (no sub-departments, visible, no teasers).
std::string generatedDepartmentRecord(const std::string& name, uint32_t parentId, const std::vector<uint32_t>& articleIds);
// Adds the articles to the shop's ARTICLE, PRICE and STOCK resources and a department of them
// (kGeneratedDepartmentId) under kGeneratedParentDepartmentId, which gains it as its last child. False, with
// the reason, when the shop has no such parent department or its record cannot be read.
bool addGeneratedArticles(DemoCatalogue& catalogue, uint32_t shop, uint32_t count, std::string* error);

}  // namespace demo

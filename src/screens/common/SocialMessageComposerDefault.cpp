/*
 * Builds the sharing messages from localised templates, and the data sheet mail from a file and
 * its article. For the templates, the shop object is first turned into a table of keys and values,
 * or a list into its text lines, and fillTemplate then puts these into the body; subjects are used
 * as localised, without filling. Nothing is loaded here apart from the data sheet file: articles
 * arrive from the caller, and one missing from the table changes a line rather than stopping the
 * mail. No state is kept between calls.
 */
#include "screens/common/SocialMessageComposerDefault.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/PositionList.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "platform/Log.h"

// With the keys "ab" and "abc", the text "xabcd" copies "x", takes "abc" at position 1 as the
// longer match, and goes on at position 4 with "d". Text that matches no key, an unknown "{{…}}"
// included, is copied byte by byte.
std::string SocialMessageComposerDefault::fillTemplate(const std::string& text,
                                                       const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const std::pair<std::string, std::string>* found = nullptr;
        // An empty key is skipped because it would match everywhere without moving the scan on,
        // and the loop would never end. Of two equal keys the first in the table wins, since a
        // later one must be strictly longer.
        for (const auto& entry : values)
            if (!entry.first.empty() && text.compare(at, entry.first.size(), entry.first) == 0 &&
                (!found || entry.first.size() > found->first.size()))
                found = &entry;
        if (found) {
            out += found->second;
            at += found->first.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

// Detail and record are each optional, and a missing one empties only its own values: an article
// without detail still gets its name and number.
std::vector<std::pair<std::string, std::string>> SocialMessageComposerDefault::articleValues(AggregateArticle& article) {
    auto detail = article.articleDetail();
    auto record = article.article();
    return {
        {"{{articleDetail.articleURL}}", detail && detail->articleURL() ? *detail->articleURL() : std::string()},
        {"{{article.name}}", record ? record->name() : std::string()},
        {"{{article.number}}", record ? record->number() : std::string()},
    };
}

EmailMessage SocialMessageComposerDefault::composeEmailRecommendationForArticle(AggregateArticle& article) {
    EmailMessage message;
    message.setSubject(ZDRLocalizedString("recommend_article_email_subject"));
    message.setBody(fillTemplate(ZDRLocalizedString("recommend_article_email_body"), articleValues(article)));
    return message;
}

TextMessage SocialMessageComposerDefault::composeSMSRecommendationForArticle(AggregateArticle& article) {
    TextMessage message;
    message.setBody(fillTemplate(ZDRLocalizedString("recommend_article_sms_body"), articleValues(article)));
    return message;
}

EmailMessage SocialMessageComposerDefault::composeEmailRecommendationForPositionList(const PositionList& list,
                                                                                  const Articles& articles) {
    // Both texts are built on every call, so a template may use either key or both.
    const std::string description = descriptionForPositionList(list, articles, false);
    const std::string brief = descriptionForPositionList(list, articles, true);
    EmailMessage message;
    message.setSubject(ZDRLocalizedString("recommend_basket_email_subject"));
    message.setBody(fillTemplate(ZDRLocalizedString("recommend_basket_email_body"),
                                 {{"{{basket.description}}", description}, {"{{basket.briefDescription}}", brief}}));
    return message;
}

std::string SocialMessageComposerDefault::descriptionForPosition(const Position& position, const RArticle& article, bool) {
    return std::to_string(position.number()) + " x " + article.name();
}

std::string SocialMessageComposerDefault::descriptionForUnavailablePosition(const Position& position, bool) {
    return std::to_string(position.number()) + " x " + ZDRLocalizedString("article_gone_from_catalogue");
}

std::string SocialMessageComposerDefault::descriptionForPositionList(
    const PositionList& list, const std::map<uint32_t, std::shared_ptr<RArticle>>& articles, bool brief) {
    std::string out;
    for (const auto& position : list.positions()) {
        // An empty slot in the list is treated like a position without an article id: no line.
        auto id = position ? position->positionArticleId() : std::nullopt;
        if (!id) continue;
        auto found = articles.find(*id);
        // A line whose article is gone keeps its place in the mail: left out, the recipient would take the
        // list for complete.
        if (found == articles.end() || !found->second)
            out += descriptionForUnavailablePosition(*position, brief) + "\n";
        else
            out += descriptionForPosition(*position, *found->second, brief) + "\n";
    }
    return out;
}

std::optional<EmailMessage> SocialMessageComposerDefault::composeEmailWithPdf(const std::string& path,
                                                                           const std::shared_ptr<RArticle>& article) {
    // Read whole or not at all: a folder, a file gone since the screen checked it, or one that changed size
    // while it was read would leave the mail without the data sheet it names, or with a cut one.
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    // On failure file_size returns the largest value of its type, not 0. The error check before
    // opening keeps that value from reaching the resize below.
    const auto size = regular ? std::filesystem::file_size(path, error) : 0;
    std::ifstream file;
    if (regular && !error) file.open(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    bool whole = false;
    if (file.is_open()) {
        bytes.resize(size);
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        // The count catches a file that shrank since its size was taken, the peek one that grew.
        // An empty regular file passes both tests and is attached with no bytes.
        whole = static_cast<uintmax_t>(file.gcount()) == size && file.peek() == std::ifstream::traits_type::eof();
    }
    if (!whole) {
        platform::log::write(platform::LogLevel::Warning, "data sheet to send cannot be read; no mail made: " + path);
        return std::nullopt;
    }
    EmailMessage message;
    // Without an article the mail still goes out with its attachment; only body and subject stay
    // unset.
    if (article) {
        message.setBody(article->asText());
        message.setSubject(article->name());
    }
    // "/docs/sheet.pdf" is attached as "sheet.pdf", so the recipient does not see the local
    // folders.
    auto slash = path.find_last_of('/');
    message.addAttachment(EmailAttachment::attachmentWithFilename(
        slash == std::string::npos ? path : path.substr(slash + 1), "application/pdf", std::move(bytes)));
    return message;
}

#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "platform/ui/UIViewController.h"

namespace platform {

class UILabel;

// The screen of a composer: header lines ("To:", "Subject:" and their values) above the body, titled, with a
// Cancel button on the left and a Send button on the right of its navigation item. It only shows what its
// composer filled in; the buttons call the handler (true for Send). Owned by its composer's navigation stack;
// main thread only.
class ComposeFormViewController : public UIViewController {
public:
    using Line = std::pair<std::string, std::string>;
    explicit ComposeFormViewController(std::function<void(bool send)> handler);
    void setContent(std::vector<Line> lines, std::string body);
    const std::vector<Line>& lines() const { return lines_; }
    const std::string& body() const { return body_; }
    // "a, b, c": how a line shows a list of addresses.
    static std::string joined(const std::vector<std::string>& parts);

    void loadView() override;

private:
    void fill();
    std::function<void(bool)> handler_;
    std::vector<Line> lines_;
    std::string body_;
};

}  // namespace platform

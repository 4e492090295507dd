#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "platform/ui/StandIns.h"
#include "platform/ui/UINavigationController.h"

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
    // Makes a composer (a navigation controller with finishWithResult) with its form at the root of its stack;
    // Send finishes with Sent, Cancel with Cancelled. The form is handed to `keep` before the stack is set.
    template <class Composer>
    static std::shared_ptr<Composer> makeComposer(std::shared_ptr<ComposeFormViewController>& keep) {
        auto composer = std::make_shared<Composer>();
        std::weak_ptr<Composer> weak = composer;
        keep = std::make_shared<ComposeFormViewController>([weak](bool send) {
            if (auto c = weak.lock()) c->finishWithResult(send ? ComposeResult::Sent : ComposeResult::Cancelled);
        });
        return composer;
    }

    void loadView() override;

private:
    void fill();
    std::function<void(bool)> handler_;
    std::vector<Line> lines_;
    std::string body_;
    double filledWidth_ = 0;
};

}  // namespace platform

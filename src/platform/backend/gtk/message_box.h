#pragma once
// The desktop's question boxes: modal GTK message dialogs answering with the core's button ids.

#include <string>

#include "platform/backend/gtk/gtk.h"

namespace gtkdesk {

// One box of each kind, made on first use and hidden between questions: a dialog made anew for
// every question leaves memory behind in GTK that is never given back.
class QuestionBoxes {
  public:
    QuestionBoxes() = default;
    ~QuestionBoxes();
    QuestionBoxes(const QuestionBoxes&) = delete;
    QuestionBoxes& operator=(const QuestionBoxes&) = delete;

    // Runs a box modally (a nested main loop) over `parent` (may be null). MB_YESNO offers
    // "是(Y)" and "否(N)", Yes being the default (Enter); Y and N answer with or without Alt;
    // closing the box or Esc answers No. Anything else is an OK box answering IDOK.
    int Run(GtkWindow* parent, const std::string& textUtf8, const std::string& captionUtf8,
            UINT type);

  private:
    GtkWidget* yesNo_ = nullptr;
    GtkWidget* ok_ = nullptr;
};

}  // namespace gtkdesk

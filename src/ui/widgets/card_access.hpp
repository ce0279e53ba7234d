#pragma once

// The card's parts for assistive technology and the keyboard. The card is one drawn image, so
// invisible regions lie over its code and its ring, each with the text a screen reader reads,
// and a real push button lies over the drawn "New code" pill: it takes the keyboard focus,
// presses with Enter, Space or a reader's action, and draws nothing but its focus ring. With
// nothing focused, every pixel is the card's own.
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "ui/widgets/card_speech.hpp"
#include "ui/widgets/focus_ring.hpp"

namespace quenderlin::ui {

// A region of the card that a reader finds and reads (its accessible name); it paints nothing.
class SpokenRegion : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {}
};

// "New code" over the drawn pill. The pointer is left to the card (it hit-tests the pill itself).
class CardButton : public QPushButton {
 public:
  explicit CardButton(QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  FocusRing ring_;
};

class CardControls {
 public:
  CardControls(QLabel& card, std::function<void()> on_new_code);

  // Tells the reader what the card now shows; only texts that changed raise an event.
  void say(const CardSpeech& speech);

  QPushButton& new_code() { return *button_; }

 private:
  QLabel& card_;
  SpokenRegion* code_ = nullptr;
  SpokenRegion* time_ = nullptr;
  CardButton* button_ = nullptr;
};

}  // namespace quenderlin::ui

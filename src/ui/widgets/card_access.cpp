#include "ui/widgets/card_access.hpp"

#include "ui/widgets/widgets.hpp"

namespace quenderlin::ui {
namespace {

// Where the parts lie on the card, in logical pixels (the card's own layout).
constexpr QRect CODE_REGION{QPoint(70, 174), QPoint(310, 244)};  // the code box right of the ring
constexpr QRect RING_REGION{QPoint(43, 198), QPoint(65, 220)};
constexpr QRect PILL{QPoint(30, 262), QPoint(310, 314)};
constexpr int RING_GAP = 3;       // between the pill's edge and the ring's line
constexpr int BUTTON_MARGIN = 4;  // the button reaches this far past the pill, to hold its ring
constexpr double PILL_RADIUS = 26;

void set_name(QWidget& widget, const QString& name) {
  if (widget.accessibleName() != name) widget.setAccessibleName(name);  // each call raises an event
}

void set_description(QWidget& widget, const QString& text) {
  if (widget.accessibleDescription() != text) widget.setAccessibleDescription(text);
}

}  // namespace

CardButton::CardButton(QWidget* parent) : QPushButton(QStringLiteral("New code"), parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAutoDefault(true);  // Enter presses it, as Space does
  setGeometry(PILL.adjusted(-BUTTON_MARGIN, -BUTTON_MARGIN, BUTTON_MARGIN, BUTTON_MARGIN));
}

bool CardButton::event(QEvent* event) {
  if (ring_.follow(*event)) update();
  return QPushButton::event(event);
}

void CardButton::paintEvent(QPaintEvent*) {
  if (!ring_.shown(*this)) return;
  QPainter painter(this);
  const QRectF pill(BUTTON_MARGIN, BUTTON_MARGIN, PILL.width(), PILL.height());
  FocusRing::paint(painter, pill.adjusted(-RING_GAP, -RING_GAP, RING_GAP, RING_GAP), PILL_RADIUS + RING_GAP);
}

CardControls::CardControls(QLabel& card, std::function<void()> on_new_code) : card_(card) {
  code_ = new SpokenRegion(&card);
  code_->setGeometry(CODE_REGION);
  time_ = new SpokenRegion(&card);
  time_->setGeometry(RING_REGION);
  button_ = new CardButton(&card);
  QObject::connect(button_, &QPushButton::clicked, button_, [press = std::move(on_new_code)] { guarded(press); });
}

void CardControls::say(const CardSpeech& speech) {
  set_name(card_, speech.heading);
  set_name(*code_, speech.code);
  set_name(*time_, speech.time_left);
  time_->setVisible(!speech.time_left.isEmpty());
  // The button carries the code too: a reader on "New code" hears the code it just made.
  set_description(*button_, speech.code);
}

}  // namespace quenderlin::ui

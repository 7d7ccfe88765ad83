/*
 * Gives Qt's accessibility an interface for each of the two skin controls.
 * InstallAccessibleControls registers ControlInterface as a factory, which picks AccessibleButton
 * or AccessibleBar by the object's real type and returns null for anything else. The interfaces
 * keep no values of their own: they ask the widget at each query, so they cannot fall out of step
 * with it.
 */
#include "components/AccessibleControls.h"

#include <QAccessibleWidget>

#include "components/ALProgressBar.h"
#include "components/ImgBtn.h"

namespace components {
namespace {

class AccessibleButton final : public QAccessibleWidget {
 public:
  explicit AccessibleButton(TImgBtn* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      // Click does nothing on a disabled button, so a press from a tool obeys the same rule as one
      // from the keyboard.
      static_cast<TImgBtn*>(widget())->Click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = static_cast<const TImgBtn*>(widget())->CurrentState() == TImgBtn::Down;
    return state;
  }
};

class AccessibleBar final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleBar(TALProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) {
      // The value interface is a second base at its own address, and the caller gets a bare void
      // pointer, so the cast has to happen here.
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) {
      // The text is the percent while currentValue is the raw position: 500 of 0 to 1000 reads
      // "50%" beside a value of 500.
      return QString::number(Bar().ShownPercent()) + "%";
    }
    return QAccessibleWidget::text(kind);
  }
  QVariant currentValue() const override { return QVariant::fromValue(Bar().Position()); }
  void setCurrentValue(const QVariant&) override {}  // shown, not set by the player
  QVariant maximumValue() const override { return QVariant::fromValue(Bar().Max()); }
  QVariant minimumValue() const override { return QVariant::fromValue(Bar().Min()); }
  QVariant minimumStepSize() const override { return QVariant::fromValue(std::int64_t{1}); }

 private:
  const TALProgressBar& Bar() const { return *static_cast<const TALProgressBar*>(widget()); }
};

// Neither control has a meta-object of its own: the toolkit asks for them as plain widgets.
QAccessibleInterface* ControlInterface(const QString& className, QObject* object) {
  if (className != QLatin1String("QWidget")) {
    return nullptr;
  }
  if (auto* button = dynamic_cast<TImgBtn*>(object)) {
    // Qt takes ownership of the returned interface.
    return new AccessibleButton(button);
  }
  if (auto* bar = dynamic_cast<TALProgressBar*>(object)) {
    return new AccessibleBar(bar);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() {
  // The static's initialiser runs once per process, so every control's constructor can call this.
  static const bool installed = [] {
    QAccessible::installFactory(&ControlInterface);
    return true;
  }();
  (void)installed;
}

}  // namespace components

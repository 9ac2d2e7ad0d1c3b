#pragma once

#include <QByteArray>
#include <QLabel>

namespace selvane {

// The hint beside a field where a password is typed: how hard it is to guess
// (PasswordStrength), in words, weak ones in the warning colour. Empty while
// the field is.
class PasswordStrengthLabel : public QLabel {
    Q_OBJECT

public:
    explicit PasswordStrengthLabel(QWidget* parent = nullptr);

    void showFor(const QByteArray& password);
    bool showsWeak() const { return m_weak; }

private:
    bool m_weak = false;
};

}  // namespace selvane

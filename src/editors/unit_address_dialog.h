#pragma once

#include <QDialog>

class QLineEdit;

namespace kv7m {

class UnitSession;

// Window "Адрес БО": which unit the PC talks to. The text is taken as typed; a text that is no
// number shows its conversion error at the next request.
class UnitAddressDialog : public QDialog {
    Q_OBJECT
public:
    explicit UnitAddressDialog(UnitSession& session, QWidget* parent = nullptr);

    void openWindow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();

    UnitSession& m_session;
    QLineEdit* m_address;
};

}  // namespace kv7m

#pragma once

#include "common/tool_dialog.h"

class QLineEdit;

namespace kv7m {

class UnitSession;

// Window "Смена адреса БО": gives the current unit a new bus address (82). The PC keeps talking to
// the old address unless address detection learns the new one from the reply.
class ChangeAddressDialog : public ToolDialog {
    Q_OBJECT
public:
    explicit ChangeAddressDialog(UnitSession& session, QWidget* parent = nullptr);

private:
    void writeAddress();

    UnitSession& m_session;
    QLineEdit* m_newAddress;
};

namespace address_text {
inline const QString Changed = QStringLiteral("Адрес БО изменен на ");
}  // namespace address_text

}  // namespace kv7m

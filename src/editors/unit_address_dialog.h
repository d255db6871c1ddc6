#pragma once

#include "common/tool_dialog.h"

class QLineEdit;

namespace kv7m {

class UnitSession;

// Window "Адрес БО": which unit the PC talks to. The text is taken as typed; a text that is no
// number shows its conversion error at the next request.
class UnitAddressDialog : public ToolDialog {
    Q_OBJECT
public:
    explicit UnitAddressDialog(UnitSession& session, QWidget* parent = nullptr);

private:
    void apply();

    UnitSession& m_session;
    QLineEdit* m_address;
};

}  // namespace kv7m

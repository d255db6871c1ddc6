#pragma once

#include <QObject>

class QTimer;

namespace kv7m {

class CellGrid;
class FrameSender;

// How measurement records reach the program: the unit sends them by itself (active mode, at
// start), or the program polls the channels one after another (query mode), marking a channel
// that does not answer within the reply time-out.
class QueryMode : public QObject {
    Q_OBJECT
public:
    QueryMode(FrameSender& sender, CellGrid& systemTable, QObject* parent = nullptr);

    bool isQueryMode() const { return m_queryMode; }
    // Seconds without a record before a polled channel counts as not answering.
    int replyTimeOut() const { return m_replyTimeOut; }
    void setReplyTimeOut(int seconds) { m_replyTimeOut = seconds; }
    int polledChannel() const { return m_polledChannel; }

    // Menu "Режим запроса информации" and menu "БО активен". Query mode does not start when the
    // current unit address is no number (reported): there would be nobody to ask.
    void enterQueryMode();
    void enterActiveMode();
    // A record of reply 52 was accepted and shown.
    void recordAccepted();
    // Ticks of the two timers.
    void queryTick();
    void sendNextRequest();

signals:
    void modeChanged(bool queryMode);

private:
    void advanceChannel();

    FrameSender& m_sender;
    CellGrid& m_grid;
    QTimer* m_queryTimer;
    QTimer* m_requestTimer;
    bool m_queryMode = false;
    int m_polledChannel = 0;
    int m_noAnswerTicks = 0;
    int m_replyTimeOut = 60;
};

namespace query_text {
inline const QString NotAnswering = QStringLiteral("ТВМ не отвечает");
}

}  // namespace kv7m

// placeholder until written
#include <QTest>
class TestCapturePanelX11 : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(TestCapturePanelX11)
#include "test_capturepanel_x11.moc"

// The floor of start-up time: a Qt window of the same size with nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(574, 280);
    window.show();
    return QApplication::exec();
}

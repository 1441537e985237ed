#include "selection_server.h"

#include <QGuiApplication>
#include <QPointer>

#include "selection_server_platform.h"

namespace logpane {

namespace {

QPointer<SelectionServer>& Instance() {
  static QPointer<SelectionServer> instance;
  return instance;
}

}  // namespace

void SelectionServer::Install() {
  if (qGuiApp == nullptr || Instance() != nullptr) {
    return;
  }
  std::unique_ptr<SelectionServer> made(new SelectionServer(qGuiApp));
  made->transfers_ = ServedTransfers::Open(*made);
  if (made->transfers_ == nullptr) {
    return;  // Qt's clipboard serves every request
  }
  SelectionServer* server = made.release();
  Instance() = server;
  qGuiApp->installNativeEventFilter(server);
  // When the program ends, Qt hands what it owns to a clipboard manager, if there is one, from a
  // loop of its own that serves requests but no other events, so that a transfer in chunks could
  // not go on. Qt answers those itself.
  QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, server,
                   [server] { qGuiApp->removeNativeEventFilter(server); });
}

int SelectionServer::Transfers() {
  return Instance() != nullptr ? Instance()->transfers_->Count() : 0;
}

int SelectionServer::MostWritesInATurn() {
  return Instance() != nullptr ? Instance()->transfers_->MostWritesInATurn() : 0;
}

SelectionServer::SelectionServer(QObject* parent) : QObject(parent) {}

SelectionServer::~SelectionServer() = default;

bool SelectionServer::nativeEventFilter(const QByteArray& eventType, void* message,
                                        qintptr* /*result*/) {
  return transfers_->Filter(eventType, message);
}

}  // namespace logpane

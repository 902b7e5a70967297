#pragma once
// Qt's own texts (file dialogs, standard buttons, print preview) in
// Vietnamese, from the translation built with the client. Installed before
// any window exists, so every dialog Qt makes reads Vietnamese.

class QCoreApplication;
class QTranslator;

namespace qzv::client {

// Installs the translation on `app`, which owns it; null when the embedded
// file is missing (Qt's English texts stay).
QTranslator* installQtTexts(QCoreApplication& app);

}  // namespace qzv::client

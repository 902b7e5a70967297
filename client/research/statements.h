#pragma once
// Statements of the research window's frame, side panel and registration
// tab, byte for byte as the server declares them. Text between quotes has
// its single quotes doubled.
#include <vector>

#include <QString>

#include "client/research/named_update.h"

namespace qzv::client::research::sql {

inline const QString kThongBao = QStringLiteral("Select * From FC_KHThongBao(1)");

// Catalogue: loai 0 = every section, 1 = the student-topic section.
QString catalogueSections(int loai);
// `last`: the last section of several (its statement has one blank less).
QString catalogueItems(int loai, const QString& section, bool last);
inline const QString kFieldGroups = QStringLiteral(
    "Select LinhVuc1 From KHLinhVuc group by left(LinhVucID,1) , LinhVuc1 order by left(LinhVucID,1)");
QString fieldsOfGroup(const QString& group);
QString peopleSearch(const QString& hoLot, const QString& ten, const QString& ma);

// Registrations.
QString registrations(const QString& maSV);
QString currentRegistration(const QString& maSV, const QString& id);
QString openRegistrations(const QString& maSV);
QString newRegistration(const QString& thongBaoID, const QString& maSV);
QString withdrawRegistration(const QString& id);

// The three-character confirmation code of a withdrawal or deletion.
inline const QString kDeleteCode = QStringLiteral("Select left(newID(),3) as KQ ");

// The update after a save, in its fixed parameter order.
const std::vector<NamedParameter>& registrationUpdateParameters();
QString registrationUpdateHead(const QString& id);
QString registrationUpdate(RemoteDataset& row);

}  // namespace qzv::client::research::sql

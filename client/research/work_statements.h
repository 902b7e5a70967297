#pragma once
// Statements of the proposal and acceptance tabs and of the participants
// lists, byte for byte as the server declares them. Text between quotes has
// its single quotes doubled; an empty bare value is sent as NULL.
#include <vector>

#include <QString>

#include "client/research/named_update.h"

namespace qzv::client::research::sql {

// Proposals.
QString proposals(const QString& maSV);
QString currentProposal(const QString& maSV, const QString& id);
// Proposals without a project: the usual text, and the one the acceptance
// tab reopens after a creation (two blanks, lower-case "from").
QString proposalsWithoutProject(const QString& maSV);
QString proposalsWithoutProjectAfterCreate(const QString& maSV);
// Registrations without a proposal as the proposal tab reopens them after
// a creation: the codes compared directly.
QString openRegistrationsAfterCreate(const QString& maSV);
QString newProposal(const QString& dangKyID, const QString& maSV);
QString deleteProposal(const QString& id);
const std::vector<NamedParameter>& proposalUpdateParameters();
QString proposalUpdate(RemoteDataset& row, const QString& maSV);

// Institution-level projects.
QString projects(const QString& maSV);
QString currentProject(const QString& maSV, const QString& id);
QString newProject(const QString& thuyetMinhID, const QString& maSV);
QString deleteProject(const QString& id);
const std::vector<NamedParameter>& projectUpdateParameters();
QString projectUpdate(RemoteDataset& row, const QString& maSV);

// Participants of a proposal (ThuyetMinhID) or a project (DeTaiID).
QString participants(const QString& key);
QString addParticipant(const QString& key, const QString& person, const QString& maSV);
QString saveParticipant(const QString& id, const QString& stt, const QString& soTiet, const QString& maSV);
QString removeParticipant(const QString& id);
QString rebuildMembers(const QString& deTaiID);

}  // namespace qzv::client::research::sql

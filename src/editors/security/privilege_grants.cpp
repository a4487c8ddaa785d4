/*
 * Turns grid rows into GRANT and REVOKE statements for one grantee. The create functions go by the
 * present ticks, while the change functions compare them with the loaded ones and write just the
 * difference. Both stop at the first row that contradicts itself or is half filled and put its
 * index, counted from 0, in faultRow; statements gathered before it stay in the result, so a
 * caller has to look at faultRow first. Names are joined in as they come, so quoting must be done
 * beforehand.
 */
#include "editors/security/privilege_grants.h"

namespace tarvik::editors {

namespace {

QString objectText(const ObjectGrant& g) { return g.privilege + " ON " + g.owner + "." + g.object; }

QString objectGrantText(const ObjectGrant& g, const QString& grantee) {
  return "GRANT " + objectText(g) + " TO " + grantee + (g.grantable.ticked() ? " WITH GRANT OPTION" : "") +
         (g.hierarchy.ticked() ? " WITH HIERARCHY OPTION" : "") + ";";
}

// Grantor and type do not count, as the statement has no place for them: 0 is a blank row, 3 a
// complete grant, 1 or 2 a half-filled one.
int filledParts(const ObjectGrant& g) {
  return (g.privilege.isEmpty() ? 0 : 1) + (g.object.isEmpty() ? 0 : 1) + (g.owner.isEmpty() ? 0 : 1);
}

}  // namespace

QString GrantText(const QString& what, const QString& grantee, bool admin) {
  return "GRANT " + what + " TO " + grantee + (admin ? " WITH ADMIN OPTION;" : ";");
}

QString RevokeText(const QString& what, const QString& grantee) { return "REVOKE " + what + " FROM " + grantee + ";"; }

GrantStatements GrantsToCreate(const std::vector<GrantEntry>& rows, const QString& grantee) {
  GrantStatements out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const GrantEntry& r = rows[i];
    if (r.granted.ticked()) {
      out.statements << GrantText(r.name, grantee, r.admin.ticked());
    } else if (r.admin.ticked()) {
      // An admin option without its grant cannot be written as a statement.
      out.faultRow = static_cast<int>(i);
      return out;
    }
  }
  return out;
}

GrantStatements GrantChanges(const std::vector<GrantEntry>& rows, const QString& grantee) {
  GrantStatements out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const GrantEntry& r = rows[i];
    const bool granted = r.granted.ticked(), admin = r.admin.ticked();
    const bool wasGranted = r.granted.wasTicked(), wasAdmin = r.admin.wasTicked();
    // The admin box must be off too: a grant unticked with admin still ticked falls through to the
    // fault branch.
    if (wasGranted && !granted && !admin) {
      out.statements << RevokeText(r.name, grantee);
    } else if (granted && !wasGranted) {
      out.statements << GrantText(r.name, grantee, admin);
    } else if (granted && wasGranted && admin && !wasAdmin) {
      // Granting again with the option adds it, so no revoke is needed.
      out.statements << GrantText(r.name, grantee, true);
    } else if (granted && wasGranted && wasAdmin && !admin) {
      // The admin option goes only with the grant: revoke, then grant again.
      out.statements << RevokeText(r.name, grantee) << GrantText(r.name, grantee, false);
    } else if (!granted && admin) {
      out.faultRow = static_cast<int>(i);
      return out;
    }
  }
  return out;
}

GrantStatements ObjectGrantsToCreate(const std::vector<ObjectGrant>& rows, const QString& grantee,
                                     bool withDeleted) {
  GrantStatements out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ObjectGrant& g = rows[i];
    if (g.deleted && !withDeleted) continue;
    int parts = filledParts(g);
    if (parts == 3) {
      out.statements << objectGrantText(g, grantee);
    } else if (parts > 0) {
      out.faultRow = static_cast<int>(i);
      return out;
    }
  }
  return out;
}

GrantStatements ObjectGrantChanges(const std::vector<ObjectGrant>& rows, const QString& grantee) {
  GrantStatements out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ObjectGrant& g = rows[i];
    // This test precedes the count of parts, so a deleted row is not reported as half filled.
    if (g.deleted) {
      out.statements << "REVOKE " + objectText(g) + " FROM " + grantee + ";";
      continue;
    }
    int parts = filledParts(g);
    if (parts == 0) continue;
    if (parts < 3) {
      out.faultRow = static_cast<int>(i);
      return out;
    }
    // Losing an option is tested before gaining one. A row that loses grantable and gains
    // hierarchy is revoked and granted once, with its present ticks; an unchanged loaded row
    // writes nothing.
    if (!g.loaded) {
      out.statements << objectGrantText(g, grantee);
    } else if ((g.grantable.wasTicked() && !g.grantable.ticked()) ||
               (g.hierarchy.wasTicked() && !g.hierarchy.ticked())) {
      // An option goes only with the grant: revoke, then grant with what stays.
      out.statements << "REVOKE " + objectText(g) + " FROM " + grantee + ";" << objectGrantText(g, grantee);
    } else if ((g.grantable.ticked() && !g.grantable.wasTicked()) ||
               (g.hierarchy.ticked() && !g.hierarchy.wasTicked())) {
      out.statements << objectGrantText(g, grantee);
    }
  }
  return out;
}

QString ScriptGroup(const QString& header, const QStringList& statements) {
  // Without statements the heading is left out too, so no empty group appears in the script.
  if (statements.isEmpty()) return {};
  QString text = header + kCrLf;
  for (const QString& s : statements) text += s + kCrLf;
  return text;
}

}  // namespace tarvik::editors

#pragma once
// The scripts of the context, database link, directory, library, DBMS_JOB
// job and queue editors, built from plain state. A builder returns the text
// or the notice that refuses it; a typed name that is no identifier throws
// saying what is wrong with it. The kinds without an ALTER statement
// "alter" by their CREATE OR REPLACE statement again, once a field that
// defines the object left its loaded value, and give nothing before.

#include "editors/framework/script_state.h"

namespace tarvik::editors {

struct ContextScriptState {
  ScriptField name, packageOwner, packageName, type;
};
// CREATE OR REPLACE CONTEXT ... USING the package, then the type unless it
// is the default ACCESSED LOCALLY.
BuiltScript CreateContextScript(const ContextScriptState& state);
BuiltScript AlterContextScript(const ContextScriptState& state);

struct DBLinkScriptState {
  ScriptField name, connectUser, connectPassword, authUser, authPassword, connectString;
  bool publicLink = false, shared = false, currentUser = false;
};
// CREATE [SHARED] [PUBLIC] DATABASE LINK with its CONNECT TO, AUTHENTICATED
// BY and USING lines; missing credentials come as a notice with the text.
BuiltScript CreateDBLinkScript(const DBLinkScriptState& state);
// A link cannot change: the create again only when the connect user did.
BuiltScript AlterDBLinkScript(const DBLinkScriptState& state);

struct DirectoryScriptState {
  ScriptField name, path;
};
BuiltScript CreateDirectoryScript(const DirectoryScriptState& state);
BuiltScript AlterDirectoryScript(const DirectoryScriptState& state);

struct LibraryScriptState {
  ScriptField owner, name, fileName;
};
BuiltScript CreateLibraryScript(const LibraryScriptState& state);
BuiltScript AlterLibraryScript(const LibraryScriptState& state);

// A DBMS_JOB job; `job` is its number, empty before it is submitted.
struct JobScriptState {
  ScriptField job, what, nextDate, interval, broken;
};
// The submit block; the job number comes back in :P_JOB.
BuiltScript CreateJobScript(const JobScriptState& state);
// One block of the calls for the fields that left their loaded values, the
// job number bound in as :P_JOB; an emptied Next Date alone means now.
BuiltScript AlterJobScript(const JobScriptState& state);

struct QueueScriptState {
  ScriptField name, queueTable, type, comment, maxRetries, retryDelay, retention, enqueue, dequeue;
  QString queue;  // the loaded queue's owner-prefixed name, quoted where it must be
};
// The create_queue block; the numbers go in as typed (the server refuses
// what is not one).
BuiltScript CreateQueueScript(const QueueScriptState& state);
// alter_queue for the changed settings, then start_queue and stop_queue for
// the switches turned on and off; empty when none changed.
BuiltScript AlterQueueScript(const QueueScriptState& state);

}  // namespace tarvik::editors

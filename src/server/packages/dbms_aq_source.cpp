// SYS.DBMS_AQ's types and constants as PL/SQL; ENQUEUE and DEQUEUE are the
// native procedures of dbms_aq.cpp, which read and fill these records.

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"

namespace tarvik::server::packages {

namespace {

const char* kSpec = R"(PACKAGE DBMS_AQ AS
  TYPE aq$_recipient_list_t IS TABLE OF sys.aq$_agent INDEX BY BINARY_INTEGER;
  TYPE enqueue_options_t IS RECORD (
    visibility         BINARY_INTEGER DEFAULT 2,
    relative_msgid     RAW(16) DEFAULT NULL,
    sequence_deviation BINARY_INTEGER DEFAULT NULL,
    transformation     VARCHAR2(61) DEFAULT NULL,
    delivery_mode      PLS_INTEGER DEFAULT 1);
  TYPE dequeue_options_t IS RECORD (
    consumer_name  VARCHAR2(30) DEFAULT NULL,
    dequeue_mode   BINARY_INTEGER DEFAULT 3,
    navigation     BINARY_INTEGER DEFAULT 3,
    visibility     BINARY_INTEGER DEFAULT 2,
    wait           BINARY_INTEGER DEFAULT -1,
    msgid          RAW(16) DEFAULT NULL,
    correlation    VARCHAR2(128) DEFAULT NULL,
    deq_condition  VARCHAR2(4000) DEFAULT NULL,
    transformation VARCHAR2(61) DEFAULT NULL,
    delivery_mode  PLS_INTEGER DEFAULT 1);
  TYPE message_properties_t IS RECORD (
    priority          BINARY_INTEGER DEFAULT 1,
    delay             BINARY_INTEGER DEFAULT 0,
    expiration        BINARY_INTEGER DEFAULT -1,
    correlation       VARCHAR2(128) DEFAULT NULL,
    attempts          BINARY_INTEGER,
    recipient_list    aq$_recipient_list_t,
    exception_queue   VARCHAR2(51) DEFAULT NULL,
    enqueue_time      DATE,
    state             BINARY_INTEGER,
    sender_id         sys.aq$_agent DEFAULT NULL,
    original_msgid    RAW(16) DEFAULT NULL,
    transaction_group VARCHAR2(30) DEFAULT NULL,
    delivery_mode     PLS_INTEGER DEFAULT 1);

  browse           CONSTANT BINARY_INTEGER := 1;
  locked           CONSTANT BINARY_INTEGER := 2;
  remove           CONSTANT BINARY_INTEGER := 3;
  remove_nodata    CONSTANT BINARY_INTEGER := 4;
  first_message    CONSTANT BINARY_INTEGER := 1;
  next_transaction CONSTANT BINARY_INTEGER := 2;
  next_message     CONSTANT BINARY_INTEGER := 3;
  forever          CONSTANT BINARY_INTEGER := -1;
  no_wait          CONSTANT BINARY_INTEGER := 0;
  immediate        CONSTANT BINARY_INTEGER := 1;
  on_commit        CONSTANT BINARY_INTEGER := 2;
  no_delay         CONSTANT BINARY_INTEGER := 0;
  never            CONSTANT BINARY_INTEGER := -1;
  ready            CONSTANT BINARY_INTEGER := 0;
  waiting          CONSTANT BINARY_INTEGER := 1;
  processed        CONSTANT BINARY_INTEGER := 2;
  expired          CONSTANT BINARY_INTEGER := 3;
  before           CONSTANT BINARY_INTEGER := 2;
  top              CONSTANT BINARY_INTEGER := 3;
  persistent       CONSTANT BINARY_INTEGER := 1;
  buffered         CONSTANT BINARY_INTEGER := 2;
END DBMS_AQ;
)";

const char* kBody = R"(PACKAGE BODY DBMS_AQ AS
END DBMS_AQ;
)";

}  // namespace

void createAqPackageSource(sqlite3* db) {
  storeSystemSource(db, "DBMS_AQ", "PACKAGE", kSpec);
  storeSystemSource(db, "DBMS_AQ", "PACKAGE BODY", kBody);
  Stmt grant(db, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege) "
                 "VALUES ('DBA', 'SYS', 'DBMS_AQ', 'SYS', 'EXECUTE')");
  grant.run();
}

}  // namespace tarvik::server::packages

#pragma once
// Indexes of the fields and keys of the seven files, so that code says `con::RCDATE`
// rather than a string or a bare number. Field indexes run in column order: the record
// fields, then the memos. Key indexes follow registration order. The layout tables in
// the dictionary are checked against these at compile time.

namespace vx::data {

// clang-format off
namespace con {
enum FieldId : int {
    PID, PRISSN, RCDATE, LEADCAT, DOB, COBORDOB, LASTREP, COBORSSN, EMP, WRKPH,
    LCL, RCLTIME, SPOUSEWRKPH, STATUS, SID, CONTACT, COMPANY, AD1, AD2, CITY,
    STATE, ZIP, TP1, TP1E, TP2, TP2E, FAX, FAXE, EMAIL, USER1,
    USER2, USER3, USER4, USER5, USER6, IMPDATE,
    MEMO, STATUSMEMO, REMARKS,
};
enum KeyId : int {
    KeyPID, KeyLastRep, KeyPh1, KeyUser2, KeyUser3, KeyUser4, KeyUser5, KeyUser6,
    KeyPriSSN, KeyRCDate, KeyLeadCat, KeyStatus, KeyUSER1, KeySID, KeyCONTACT,
    KeyCOMPANY, KeyCITY, KeySTATE, KeyZIP, KeyImpDate,
};
}  // namespace con

namespace tlc {
enum FieldId : int {
    CUSTNUM, VENDNUM, PID, SID, FNAME, MI, LNAME, CON, COM, AD1,
    AD2, CIT, STA, ZIP, TL1, PH1EXT, PH2EXT, FAX, CELL, BEEP,
    EMAIL, TL2, LCL, RCL, US1, US2, US3, US4, US5, US6,
    US7, CCT,
    COMMENTS,
};
enum KeyId : int {
    KeyPID, KeyCustNum, KeyVendNum, KeySID, KeyCON, KeyCOM, KeyCIT, KeySTA, KeyZIP,
    KeyLCL, KeyRCL,
};
}  // namespace tlc

namespace lea {
enum FieldId : int {
    PID, PRISSN, RCDATE, LEADCAT, DOB, COBORDOB, COBORNAME, COBORSSN, EMP, WRKPH,
    COBORHOMEPH, COBORWRKPH, SPOUSEWRKPH, STATUS, SID, CONTACT, COMPANY, AD1, AD2, CITY,
    STATE, ZIP, TP1, TP1E, TP2, TP2E, FAX, FAXE, EMAIL, USER1,
    USER2, USER3, USER4, USER5, USER6,
    STATUSMEMO, REMARKS,
};
enum KeyId : int {
    KeyPID, KeyPh1, KeyUser2, KeyUser3, KeyUser4, KeyUser5, KeyUser6, KeyPriSSN,
    KeyRCDate, KeyLeadCat, KeyStatus, KeyUSER1, KeySID, KeyCONTACT, KeyCOMPANY,
    KeyCITY, KeySTATE, KeyZIP,
};
}  // namespace lea

namespace iss {
enum FieldId : int { NUM, CONPID, DATEORG, DATERES, TYPE, DESC, MEMO, CORACT };
enum KeyId : int { KeyNum, KeyType, KeyDesc, KeyConPID };
}  // namespace iss

namespace wrk {
enum FieldId : int {
    NUM, PID, COMPANY, CUSTNAME, DATEIN, DATEOUT, TIMEIN, TIMEOUT, ET, RATE, AMT,
    MEMO,
};
enum KeyId : int { KeyNum, KeyCustNum, KeyCompany, KeyCustName, KeyDateIn, KeyDateOut };
}  // namespace wrk

namespace cat {
enum FieldId : int { DESC };
enum KeyId : int { KeyDesc };
}  // namespace cat

namespace mrg {
enum FieldId : int { NUM, DATE, TIME, STATION, USER, KEPT, MERGED, UNDONE, RECORDS };
enum KeyId : int { KeyNum, KeyKept };
}  // namespace mrg
// clang-format on

}  // namespace vx::data

#pragma once
// One transaction of the database for the length of a scope: started unless
// one runs already (the caller's transaction then decides), committed by
// Commit, rolled back when the scope is left without it.

class TDatabase;

class TTransactionScope {
 public:
  explicit TTransactionScope(TDatabase* Database);
  ~TTransactionScope();
  TTransactionScope(const TTransactionScope&) = delete;
  TTransactionScope& operator=(const TTransactionScope&) = delete;
  void Commit();

 private:
  TDatabase* FDatabase;
  bool FOwn;
};

namespace dovrel::testing {}  // the support library is never empty

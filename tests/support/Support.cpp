namespace dovrel::testing {}  // namespace dovrel::testing

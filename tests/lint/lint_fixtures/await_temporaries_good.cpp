// Named first, then awaited; lambdas and braces outside the operand; words in comments and texts.
QCoro::Task<> namedFunction(std::shared_ptr<Timer> timer) {
    std::function<void(std::function<void(bool)>)> start = [timer](auto done) { timer->start(done); };
    co_await awaitCallback<bool>(std::move(start));
}
QCoro::Task<> namedAggregate(QString name) {
    const Message message{name, 1};
    co_await send(message);  // not co_await send(Message{name, 1}) any more
    const QString text = QStringLiteral("co_await f([x]{ }) is only text here");
    co_await send(text);
}
QCoro::Task<> awaitInsideALambdaBody(Loop& loop) {
    auto body = [&loop]() -> QCoro::Task<> { co_await loop.next(); };
    co_await body();
    if (co_await loop.ready()) { co_await loop.next(); }
}

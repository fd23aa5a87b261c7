// Each co_await below holds a temporary that GCC 12 destroys twice.
QCoro::Task<> lambdaIntoFunction(std::shared_ptr<Timer> timer) {
    co_await awaitCallback<bool>([timer](std::function<void(bool)> done) { timer->start(done); });
}
QCoro::Task<> lambdaIntoTemplate(QString text) {
    co_await runLater([text] { log(text); });
}
QCoro::Task<> aggregateTemporary(QString name) {
    co_await send(Message{name, 1});
}
QCoro::Task<> designatedInitialisers(Speaker& speaker) {
    co_await speaker.speak(QStringLiteral("x"), Settings().copyWith({.rate = 0.2}));
}
QCoro::Task<int> lambdaAfterOtherArguments(Channel& channel) {
    const int n = co_await channel.call(QStringLiteral("m"), 2, [](int v) mutable { return v; });
    co_return n;
}

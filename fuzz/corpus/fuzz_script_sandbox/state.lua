state = {name = 'kept', list = {1, 2.5, true}, [false] = 'no'}
state.self = state
function f(a, b) state.called = game.echo({a, b, nested = {deep = {true}}}) return #state.list end

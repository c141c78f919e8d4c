-- wrk script: every request is one console command through the HTTP console API. The command is
-- an unknown name, answered 400 with its JSON error, so the figure is the server's own cost.
wrk.method = "POST"
wrk.path = "/console_command"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"command":"no-such","args":"","params":""}'

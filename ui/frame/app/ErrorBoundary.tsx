// A screen that throws while rendering shows what went wrong; the frame around it keeps working.
import { Component, type ReactNode } from "react";
import { Button } from "../../core/kit/index.ts";

type State = { error: Error | null };

export class ScreenErrorBoundary extends Component<{ children: ReactNode; resetKey?: unknown }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidUpdate(previous: { resetKey?: unknown }) {
    if (previous.resetKey !== this.props.resetKey && this.state.error) this.setState({ error: null });
  }

  render() {
    if (!this.state.error) return this.props.children;
    return (
      <div role="alert" className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center">
        <p className="text-[14px] font-medium text-fg">Something went wrong</p>
        <p className="selectable max-w-md text-[12.5px] text-fg-2">{this.state.error.message}</p>
        <Button className="mt-2" onClick={() => this.setState({ error: null })}>
          Try again
        </Button>
      </div>
    );
  }
}
